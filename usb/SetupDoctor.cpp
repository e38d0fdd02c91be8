/*
 * Six checks of a USB adapter's set-up run from the USB stack up to a ROM read, and each result is
 * rendered as text with notes and steps for the technician. Facts about the machine come in
 * through ISetupProbe; the code here decides the verdicts and builds strings, and runs none of the
 * commands it prints. The first failed check ends the run, because the later ones depend on it,
 * and those keep their initial Skipped result. Refused access and a busy interface get their
 * explanation from two helpers, which ask the probe further questions at that point. The usability
 * verdict and the formatter then work on the finished checks alone.
 */
#include "usb/SetupDoctor.h"

#include "res/UdevRule.h"

namespace {

// Used for the messages here; the probe picks the address it reads by itself, so the two must
// agree.
constexpr std::uint32_t kRomLineAddress = 0x80000;
// Goes into a printed shell command without quoting, so the path must stay free of spaces and
// shell characters.
const QString s_strGroupRulePath = QStringLiteral("/etc/udev/rules.d/71-palomir-adapter-group.rules");

// Pads to four lowercase digits, so 0x403 becomes "0403". The same form serves the udevadm
// attribute match, which compares with the text in sysfs.
QString Hex4(unsigned n)
{
    return QStringLiteral("%1").arg(n, 4, 16, QLatin1Char('0'));
}

// Bus 1, address 7 gives /dev/bus/usb/001/007: the node names use three decimal digits, padded
// with zeros.
QString NodePath(std::uint8_t nBus, std::uint8_t nAddress)
{
    return QStringLiteral("/dev/bus/usb/%1/%2").arg(nBus, 3, 10, QLatin1Char('0')).arg(nAddress, 3, 10, QLatin1Char('0'));
}

// One word for the shell, whatever it holds: the doctor prints commands, it never runs them,
// but a technician pastes them.
QString ShellQuoted(const QString& str)
{
    QString strOut = str;
    // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    strOut.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + strOut + QLatin1Char('\'');
}

QString UsbStatusText(USBSTATUS status)
{
    return QStringLiteral("status %1").arg(status, 8, 16, QLatin1Char('0'));
}

// Leaves notes and fixes alone; the caller adds those after the verdict.
void Fail(SSetupCheck& check, const QString& strDetail)
{
    check.result = ESetupResult::Failed;
    check.strDetail = strDetail;
}

void Pass(SSetupCheck& check, const QString& strDetail = {})
{
    check.result = ESetupResult::Ok;
    check.strDetail = strDetail;
}

// Adds the notes and steps for a refused access; the caller has already set the verdict. The notes
// state the rule's condition and then the seat's, since the uaccess tag needs both. The steps are
// meant to be run from top to bottom, so their order matters.
void ExplainPermission(SSetupCheck& check, ISetupProbe& probe, std::uint8_t nBus, std::uint8_t nAddress,
                       std::uint16_t nVendorId, std::uint16_t nProductId)
{
    const SUdevRuleState rule = probe.UdevRule();
    const SSeatState seat = probe.Seat();
    const QString strIds = Hex4(nVendorId) + QLatin1Char(':') + Hex4(nProductId);

    // A masked rule counts as not in order, so it gets two steps below: removing the link and
    // writing the rule.
    const bool bRuleOk = !rule.strPath.isEmpty() && !rule.bMasked && rule.bNamesAdapter;
    if (rule.strPath.isEmpty())
        check.notes << QStringLiteral("the udev rule " PALOMIR_UDEV_RULE_NAME " is not installed where udev reads it (%1)")
                           .arg(rule.searched.join(QLatin1String(", ")));
    else if (rule.bMasked)
        check.notes << QStringLiteral("%1 masks the udev rule (a link to /dev/null)").arg(rule.strPath);
    else if (!rule.bNamesAdapter)
        check.notes << QStringLiteral("the udev rule %1 does not name the adapter's ID %2").arg(rule.strPath, strIds);
    else
        check.notes << QStringLiteral("the udev rule is installed: %1").arg(rule.strPath);

    if (!seat.strSeat.isEmpty())
        check.notes << QStringLiteral("this session is on seat %1").arg(seat.strSeat);
    else if (seat.bSeatManager)
        check.notes << QStringLiteral("this session is not on a seat (a remote login?): the rule's uaccess tag "
                                      "gives access only to the session at the seat");
    else
        check.notes << QStringLiteral("no seat manager (systemd-logind) runs: the rule's uaccess tag gives nobody access");

    // Without udev, neither writing a rule nor reloading would change anything, so the rule steps
    // are left out and access has to come from the host or from root.
    if (!rule.bUdevRunning) {
        check.notes << QStringLiteral("udev does not run here (no /run/udev/control): no rule takes effect (a container?)");
        check.fixes << QStringLiteral("# give this user access to %1 on the host, or run palomir-cli as root")
                           .arg(NodePath(nBus, nAddress));
        return;
    }
    // The link has to go before the rule is written: tee follows links, and the text would end up
    // in /dev/null if the masking file is the one it writes.
    if (rule.bMasked)
        check.fixes << QStringLiteral("sudo rm %1").arg(ShellQuoted(rule.strPath));
    if (!bRuleOk)
        check.fixes << QStringLiteral("echo %1 | sudo tee /etc/udev/rules.d/" PALOMIR_UDEV_RULE_NAME " >/dev/null")
                           .arg(ShellQuoted(UdevRuleLine()));
    // With no seat the uaccess tag grants nothing, so access goes through the plugdev group
    // instead. $USER stays unexpanded here for the technician's shell to fill in, and the new
    // membership counts from the next login.
    if (seat.strSeat.isEmpty()) {
        check.fixes << QStringLiteral("echo %1 | sudo tee %2 >/dev/null").arg(ShellQuoted(UdevGroupRuleLine()), s_strGroupRulePath);
        check.fixes << QStringLiteral("sudo usermod -aG plugdev \"$USER\"");
        check.fixes << QStringLiteral("# then log out and in again");
    }
    // Reloading comes before the trigger, which replays the device event so that the new rules
    // reach an adapter that is already plugged in. With a good rule and a seat, these two commands
    // are the whole advice.
    check.fixes << QStringLiteral("sudo udevadm control --reload-rules");
    check.fixes << QStringLiteral("sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=%1 --attr-match=idProduct=%2")
                       .arg(Hex4(nVendorId), Hex4(nProductId));
}

void ExplainBusy(SSetupCheck& check, ISetupProbe& probe, std::uint8_t nBus, std::uint8_t nAddress)
{
    const SNodeHolders holders = probe.Holders(nBus, nAddress);
    // The probe's own name for the node wins; the path built from bus and address stands in when
    // it gave none.
    const QString strNode = holders.strNode.isEmpty() ? NodePath(nBus, nAddress) : holders.strNode;
    // One arg() call each: a process name may hold "%1" itself.
    for (const auto& [nPid, strName] : holders.processes) {
        check.notes << QStringLiteral("%1 is open in process %2 (%3)").arg(strNode, QString::number(nPid), strName);
        // The leading # keeps this line harmless when the whole block is pasted: no process is
        // killed unless the technician types the command.
        check.fixes << QStringLiteral("# quit %1, or: kill %2").arg(strName, QString::number(nPid));
    }
    if (holders.processes.empty()) {
        // An empty list proves that nobody holds the node only when every process could be
        // inspected; otherwise the note suggests looking again as root.
        if (holders.bAllVisible)
            check.notes << QStringLiteral("no process has %1 open: a kernel driver may hold the interface").arg(strNode);
        else
            check.notes << QStringLiteral("no process that this user may see has %1 open; "
                                          "sudo palomir-cli doctor looks at every process").arg(strNode);
        check.fixes << QStringLiteral("# quit the other program that uses the adapter, or unplug the adapter and plug it in again");
    }
}

} // namespace

QString UdevRuleLine()
{
    return QStringLiteral(PALOMIR_UDEV_RULE);
}

QString UdevGroupRuleLine()
{
    QString strRule = UdevRuleLine();
    // Replaces by exact text, so the tag must be spelled this way in PALOMIR_UDEV_RULE. If it is
    // not found, the rule comes back unchanged and grants the group nothing.
    strRule.replace(QLatin1String("TAG+=\"uaccess\""), QLatin1String("GROUP=\"plugdev\", MODE=\"0660\""));
    return strRule;
}

std::vector<SSetupCheck> RunSetupChecks(ISetupProbe& probe, std::uint16_t nVendorId, std::uint16_t nProductId)
{
    const QString strIds = Hex4(nVendorId) + QLatin1Char(':') + Hex4(nProductId);
    // The references below point into this vector, so it must not grow afterwards. All six entries
    // start as Skipped, which is why an early return needs no further marking.
    std::vector<SSetupCheck> checks(6);
    SSetupCheck& stack = checks[0];
    SSetupCheck& hotplug = checks[1];
    SSetupCheck& present = checks[2];
    SSetupCheck& open = checks[3];
    SSetupCheck& claim = checks[4];
    SSetupCheck& rom = checks[5];
    stack.strWhat = QStringLiteral("USB stack initialises");
    hotplug.strWhat = QStringLiteral("hotplug is supported");
    present.strWhat = QStringLiteral("adapter %1 is present").arg(strIds);
    open.strWhat = QStringLiteral("adapter can be opened");
    claim.strWhat = QStringLiteral("interface 0 can be claimed");
    rom.strWhat = QStringLiteral("adapter answers a ROM read");

    const SUsbStackInfo info = probe.Stack();
    if (!info.bInitialised) {
        Fail(stack, QStringLiteral("libusb cannot be initialised"));
        stack.fixes << QStringLiteral("# check that /dev/bus/usb and /sys/bus/usb exist; in a container, pass the host's USB through");
        return checks;
    }
    Pass(stack, info.strVersion);

    if (info.bHotplug) {
        Pass(hotplug);
    } else {
        // A warning does not end the run, and IsSetupUsable lets it pass.
        hotplug.result = ESetupResult::Warning;
        hotplug.strDetail = QStringLiteral("not supported: Palomir will not notice the adapter being plugged in");
        hotplug.fixes << QStringLiteral("# after plugging the adapter in, choose Usb, Reconnect");
    }

    // The first adapter that opens is the one Palomir would use; without one, the first.
    std::vector<SUsbDeviceInfo> adapters;
    for (const SUsbDeviceInfo& dev : probe.Devices()) {
        if (dev.nVendorId == nVendorId && dev.nProductId == nProductId)
            adapters.push_back(dev);
    }
    if (adapters.empty()) {
        Fail(present, QStringLiteral("no adapter present: no device with ID %1 on USB").arg(strIds));
        present.fixes << QStringLiteral("# plug the adapter in; palomir-cli devices lists what is on USB");
        return checks;
    }
    SUsbDeviceInfo adapter = adapters.front();
    // If the first adapter is refused and the second opens, the second is checked. An open failure
    // below therefore means that none of them opened, and the first one's status is the one
    // explained.
    for (const SUsbDeviceInfo& dev : adapters) {
        if (dev.openStatus == USB_STATUS_SUCCESS) {
            adapter = dev;
            break;
        }
    }
    // For the simulated adapter the probe is not asked, as its bus number belongs to no real host
    // controller.
    const bool bUsbIp = !info.bSimulated && probe.IsUsbIpBus(adapter.nBus);
    Pass(present, QStringLiteral("%1bus %2 device %3%4")
                      .arg(info.bSimulated ? QStringLiteral("simulated, ") : QString())
                      .arg(adapter.nBus, 3, 10, QLatin1Char('0'))
                      .arg(adapter.nAddress, 3, 10, QLatin1Char('0'))
                      .arg(bUsbIp ? QStringLiteral(", through USB/IP") : QString()));
    if (bUsbIp)
        present.notes << QStringLiteral("the adapter is plugged into another machine and attached here through USB/IP "
                                        "(bus %1 is a vhci_hcd host controller); USB/IP has no authentication: "
                                        "use it only on a trusted network or through an SSH tunnel")
                             .arg(adapter.nBus);
    if (adapters.size() > 1)
        present.notes << QStringLiteral("%1 adapters are present; Palomir uses the first that it can open").arg(adapters.size());

    const QString strNode = NodePath(adapter.nBus, adapter.nAddress);
    if (adapter.openStatus == USB_STATUS_ACCESS) {
        Fail(open, QStringLiteral("no permission to open %1").arg(strNode));
        ExplainPermission(open, probe, adapter.nBus, adapter.nAddress, nVendorId, nProductId);
        return checks;
    }
    if (adapter.openStatus != USB_STATUS_SUCCESS) {
        Fail(open, QStringLiteral("%1 cannot be opened (%2)").arg(strNode, UsbStatusText(adapter.openStatus)));
        open.fixes << QStringLiteral("# unplug the adapter and plug it in again");
        return checks;
    }
    // The simulated adapter has no device node, so its detail stays empty and the formatter leaves
    // out the brackets.
    Pass(open, info.bSimulated ? QString() : strNode);

    const USBSTATUS claimStatus = probe.ClaimAdapter();
    if (claimStatus == USB_STATUS_BUSY) {
        Fail(claim, QStringLiteral("busy: another program holds the adapter"));
        ExplainBusy(claim, probe, adapter.nBus, adapter.nAddress);
        return checks;
    }
    // The claim opens the adapter anew, so access can still be refused here although the device
    // list reported it as openable.
    if (claimStatus == USB_STATUS_ACCESS) {
        Fail(claim, QStringLiteral("no permission to claim the interface"));
        ExplainPermission(claim, probe, adapter.nBus, adapter.nAddress, nVendorId, nProductId);
        return checks;
    }
    if (claimStatus != USB_STATUS_SUCCESS) {
        Fail(claim, QStringLiteral("the interface cannot be claimed (%1)").arg(UsbStatusText(claimStatus)));
        claim.fixes << QStringLiteral("# unplug the adapter and plug it in again");
        return checks;
    }
    Pass(claim);

    std::uint8_t line[16] = {};
    if (!probe.ReadRomLine(line)) {
        Fail(rom, QStringLiteral("no answer to a read of 16 bytes at 0x%1").arg(kRomLineAddress, 0, 16));
        rom.fixes << QStringLiteral("# check that the drive is powered and wired to the adapter");
        if (bUsbIp)
            rom.fixes << QStringLiteral("# USB/IP: check the network to the machine the adapter is plugged into, then "
                                        "usbip detach and usbip attach it again");
        else
            rom.fixes << QStringLiteral("# unplug the adapter and plug it in again");
        rom.fixes << QStringLiteral("# palomir-cli --trace FILE doctor records the exchange");
        return checks;
    }
    QString strBytes;
    // Each byte brings its own leading space, which is why the pattern below has none after the
    // colon: a first byte of 0x0a starts the text "80000: 0a".
    for (std::uint8_t b : line)
        strBytes += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0'));
    Pass(rom, QStringLiteral("%1:%2").arg(kRomLineAddress, 0, 16).arg(strBytes));
    return checks;
}

// Skipped counts against the set-up as Failed does, since a skipped check has proved nothing. An
// empty list is not usable either.
bool IsSetupUsable(const std::vector<SSetupCheck>& checks)
{
    for (const SSetupCheck& check : checks) {
        if (check.result == ESetupResult::Failed || check.result == ESetupResult::Skipped)
            return false;
    }
    return !checks.empty();
}

// The text ends with a line break in all cases, so the results of several checks can be joined as
// they are.
QString FormatSetupCheck(const SSetupCheck& check)
{
    QString strOut = check.strWhat + QLatin1String(": ");
    switch (check.result) {
    case ESetupResult::Ok:
        strOut += QLatin1String("ok");
        if (!check.strDetail.isEmpty())
            strOut += QLatin1String(" (") + check.strDetail + QLatin1Char(')');
        break;
    case ESetupResult::Warning:
        strOut += QLatin1String("warning: ") + check.strDetail;
        break;
    case ESetupResult::Failed:
        strOut += QLatin1String("FAILED: ") + check.strDetail;
        break;
    case ESetupResult::Skipped:
        strOut += QLatin1String("skipped");
        break;
    }
    strOut += QLatin1Char('\n');
    for (const QString& strNote : check.notes)
        strOut += QLatin1String("  - ") + strNote + QLatin1Char('\n');
    if (!check.fixes.isEmpty()) {
        strOut += QLatin1String("  fix:\n");
        for (const QString& strFix : check.fixes)
            strOut += QLatin1String("    ") + strFix + QLatin1Char('\n');
    }
    return strOut;
}
