// The doctor's verdicts and fixes, against a probe that stands for a machine in each state.

#include "usb/SetupDoctor.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

namespace {

// The expected texts below spell this pair out as 1209:0001, and UdevRuleLine() takes no IDs, so
// changing either constant means changing those strings and the build's rule as well.
constexpr std::uint16_t kVid = 0x1209;
constexpr std::uint16_t kPid = 0x0001;

// Puts every device on bus 1. The USB/IP cases depend on that: nUsbIpBus = 1 marks the adapter as
// remote, 4 leaves it local.
SUsbDeviceInfo Device(std::uint16_t nVid, std::uint16_t nPid, std::uint8_t nAddress, USBSTATUS openStatus)
{
    SUsbDeviceInfo dev;
    dev.nVendorId = nVid;
    dev.nProductId = nPid;
    dev.nBus = 1;
    dev.nAddress = nAddress;
    dev.openStatus = openStatus;
    return dev;
}

// A working set-up unless a case changes it: the adapter at bus 1 device 2 behind another
// device that may not be opened, the rule installed, the session on seat0.
class CFakeProbe : public ISetupProbe
{
public:
    CFakeProbe()
    {
        // The last flag marks a simulated stack; the "simulated adapter" case sets it to true.
        stack = {true, QStringLiteral("libusb 1.0.26"), true, false};
        // The adapter has to stay last, because Adapter() returns the back element. The device
        // before it carries an access error under another ID, so a doctor that took the first
        // device, or any access error, as the adapter's would fail the usable case.
        devices = {Device(0x046D, 0xC077, 3, USB_STATUS_ACCESS), Device(kVid, kPid, 2, USB_STATUS_SUCCESS)};
        rule.bUdevRunning = true;
        rule.searched = {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d")};
        rule.strPath = QStringLiteral("/usr/lib/udev/rules.d/70-palomir-adapter.rules");
        rule.bNamesAdapter = true;
        seat.strSeat = QStringLiteral("seat0");
        seat.bSeatManager = true;
    }

    // Inserting at the front, as the two-adapter case does, leaves this on the same adapter. After
    // the "no adapter" case pops it, this returns the unrelated device instead, which is harmless
    // there because that case expects no explanation.
    SUsbDeviceInfo& Adapter() { return devices.back(); }

    SUsbStackInfo Stack() override { return stack; }
    std::vector<SUsbDeviceInfo> Devices() override { return devices; }
    // Counts the call even when the claim is set to fail, so the test can tell a refused claim
    // from one that was not attempted.
    USBSTATUS ClaimAdapter() override
    {
        ++nClaims;
        return claimStatus;
    }
    // nBus is unsigned and promotes to int, so the default of -1 matches no bus.
    bool IsUsbIpBus(std::uint8_t nBus) override { return nBus == nUsbIpBus; }
    // Fills the line whatever it returns. The pattern a0 to af is what the usable case expects to
    // see printed after the address.
    bool ReadRomLine(std::uint8_t line[16]) override
    {
        ++nReads;
        for (int i = 0; i < 16; ++i)
            line[i] = static_cast<std::uint8_t>(0xA0 + i);
        return bRomAnswers;
    }
    // This method, Seat() and Holders() share one counter, so the test sees whether the system was
    // looked at, not which fact was asked for.
    SUdevRuleState UdevRule() override
    {
        ++nFactsAsked;
        return rule;
    }
    SSeatState Seat() override
    {
        ++nFactsAsked;
        return seat;
    }
    SNodeHolders Holders(std::uint8_t nBus, std::uint8_t nAddress) override
    {
        ++nFactsAsked;
        SNodeHolders out = holders;
        // The node follows the address asked for, padded to three digits: bus 1, device 2 gives
        // /dev/bus/usb/001/002. A case therefore sets just the processes and their visibility, and
        // a query for the wrong device shows up in the report.
        out.strNode = QStringLiteral("/dev/bus/usb/%1/%2").arg(nBus, 3, 10, QLatin1Char('0')).arg(nAddress, 3, 10, QLatin1Char('0'));
        return out;
    }

    // The state is public so that a case's setUp can change one or two fields of the working
    // machine and leave the rest.
    SUsbStackInfo stack;
    std::vector<SUsbDeviceInfo> devices;
    USBSTATUS claimStatus = USB_STATUS_SUCCESS;
    bool bRomAnswers = true;
    int nUsbIpBus = -1;  // the bus that USB/IP attaches devices to; none
    SUdevRuleState rule;
    SSeatState seat;
    SNodeHolders holders;
    int nClaims = 0;
    int nReads = 0;
    int nFactsAsked = 0;
};

// Joins the checks in the order they ran, so an expected string that spans several lines also pins
// the order of those lines.
QString Report(const std::vector<SSetupCheck>& checks)
{
    QString strOut;
    for (const SSetupCheck& check : checks)
        strOut += FormatSetupCheck(check);
    return strOut;
}

// One letter a check: o ok, w warning, F failed, - skipped.
QString Results(const std::vector<SSetupCheck>& checks)
{
    // The position of a letter is the check's index: 0 stack, 1 hotplug, 2 present, 3 open, 4
    // claim, 5 ROM read. "oooF--" is a failed open with the claim and the read skipped.
    QString str;
    for (const SSetupCheck& check : checks)
        str += check.result == ESetupResult::Ok ? 'o' : check.result == ESetupResult::Warning ? 'w'
             : check.result == ESetupResult::Failed ? 'F' : '-';
    return str;
}

QString TeeFix(const QString& strRule, const QString& strFile)
{
    // tee runs under sudo because a plain redirection would be opened by the user's own shell,
    // without root rights. The two-argument arg() fills both places in one pass, so a place marker
    // inside the rule would stay as it is.
    return QStringLiteral("echo '%1' | sudo tee %2 >/dev/null").arg(strRule, strFile);
}

// These strings have to be defined above s_cases, which copies them while it is being initialised;
// within one source file that happens in order of definition.
const QString s_strRuleFix = TeeFix(UdevRuleLine(), QStringLiteral("/etc/udev/rules.d/70-palomir-adapter.rules"));
const QString s_strGroupFix = TeeFix(UdevGroupRuleLine(), QStringLiteral("/etc/udev/rules.d/71-palomir-adapter-group.rules"));
const QString s_strReload = QStringLiteral("sudo udevadm control --reload-rules");
// The attribute matches limit the replayed events to the adapter, so other USB devices are not
// triggered again.
const QString s_strTrigger =
    QStringLiteral("sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=1209 --attr-match=idProduct=0001");

// One machine state and the report it must give. setUp receives a fresh working probe, so a case
// states just its differences.
struct SCase
{
    const char* pszName;
    std::function<void(CFakeProbe&)> setUp;
    // Needs six letters, one for each check, since the test indexes into it up to 5.
    const char* pszResults;
    // Matched as substrings; a trailing newline in the text proves that nothing follows it on that
    // line.
    QStringList present;  // lines or parts of lines the report holds
    QStringList absent;
};

const SCase s_cases[] = {
    {"usable", [](CFakeProbe&) {}, "oooooo",
     {"USB stack initialises: ok (libusb 1.0.26)\n", "adapter 1209:0001 is present: ok (bus 001 device 002)\n",
      "adapter can be opened: ok (/dev/bus/usb/001/002)\n",
      "adapter answers a ROM read: ok (80000: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af)\n"},
     {"fix:", "FAILED"}},
    {"libusb does not start", [](CFakeProbe& p) { p.stack.bInitialised = false; }, "F-----",
     {"USB stack initialises: FAILED: libusb cannot be initialised\n", "hotplug is supported: skipped\n"}, {}},
    {"no hotplug", [](CFakeProbe& p) { p.stack.bHotplug = false; }, "owoooo",
     {"hotplug is supported: warning: not supported", "# after plugging the adapter in, choose Usb, Reconnect"}, {}},
    {"no adapter", [](CFakeProbe& p) { p.devices.pop_back(); }, "ooF---",
     {"adapter 1209:0001 is present: FAILED: no adapter present: no device with ID 1209:0001 on USB\n",
      "adapter can be opened: skipped\n"},
     {}},
    {"no permission, rule missing, on a seat",
     [](CFakeProbe& p) {
         // A missing rule on a seated session needs the rule alone, so the group fix must not
         // appear.
         p.Adapter().openStatus = USB_STATUS_ACCESS;
         p.rule.strPath.clear();
         p.rule.bNamesAdapter = false;
     },
     "oooF--",
     {"adapter can be opened: FAILED: no permission to open /dev/bus/usb/001/002\n",
      "  - the udev rule 70-palomir-adapter.rules is not installed where udev reads it (/etc/udev/rules.d, /usr/lib/udev/rules.d)\n",
      "  - this session is on seat seat0\n", "    " + s_strRuleFix + "\n    " + s_strReload + "\n    " + s_strTrigger + "\n"},
     {"usermod", "71-palomir"}},
    {"no permission, rule installed, remote session",
     [](CFakeProbe& p) {
         // The rule is in place but there is no seat, so the fix moves to the group rule and
         // membership of plugdev, and the rule must not be written again.
         p.Adapter().openStatus = USB_STATUS_ACCESS;
         p.seat.strSeat.clear();
     },
     "oooF--",
     {"  - the udev rule is installed: /usr/lib/udev/rules.d/70-palomir-adapter.rules\n", "this session is not on a seat",
      "    " + s_strGroupFix + "\n    sudo usermod -aG plugdev \"$USER\"\n    # then log out and in again\n    " + s_strReload
          + "\n    " + s_strTrigger + "\n"},
     {s_strRuleFix}},
    {"no permission, rule masked, no seat manager",
     [](CFakeProbe& p) {
         p.Adapter().openStatus = USB_STATUS_ACCESS;
         // A masking file sits at the very path the fix writes to, so the expected commands remove
         // it first and then write the rule. With the seat cleared as well, the group rule
         // follows.
         p.rule.strPath = QStringLiteral("/etc/udev/rules.d/70-palomir-adapter.rules");
         p.rule.bMasked = true;
         p.rule.bNamesAdapter = false;
         p.seat = {};
     },
     "oooF--",
     {"/etc/udev/rules.d/70-palomir-adapter.rules masks the udev rule", "no seat manager (systemd-logind) runs",
      "    sudo rm '/etc/udev/rules.d/70-palomir-adapter.rules'\n    " + s_strRuleFix + "\n    " + s_strGroupFix + "\n"},
     {}},
    {"no permission, rule for other IDs",
     [](CFakeProbe& p) {
         p.Adapter().openStatus = USB_STATUS_ACCESS;
         // The path stays set: a rule file exists but names another ID. It is overwritten by tee,
         // so no removal is expected.
         p.rule.bNamesAdapter = false;
     },
     "oooF--", {"does not name the adapter's ID 1209:0001", s_strRuleFix}, {"sudo rm"}},
    {"no permission, udev not running",
     [](CFakeProbe& p) {
         p.Adapter().openStatus = USB_STATUS_ACCESS;
         // Rule and seat still look healthy here, which shows that the missing udev takes
         // precedence and that no udev command is offered.
         p.rule.bUdevRunning = false;
     },
     "oooF--",
     {"udev does not run here", "# give this user access to /dev/bus/usb/001/002 on the host, or run palomir-cli as root"},
     {"udevadm", "sudo tee"}},
    {"open fails otherwise", [](CFakeProbe& p) { p.Adapter().openStatus = USB_STATUS_FAILURE; }, "oooF--",
     {"adapter can be opened: FAILED: /dev/bus/usb/001/002 cannot be opened (status e0001000)\n"}, {"udev"}},
    {"busy, holder found",
     [](CFakeProbe& p) {
         p.claimStatus = USB_STATUS_BUSY;
         p.holders.processes = {{4242, QStringLiteral("flashtool")}};
     },
     "ooooF-",
     {"interface 0 can be claimed: FAILED: busy: another program holds the adapter\n",
      "  - /dev/bus/usb/001/002 is open in process 4242 (flashtool)\n", "    # quit flashtool, or: kill 4242\n"},
     {"udev"}},
    {"busy, holder's name holds a place marker",
     [](CFakeProbe& p) {
         p.claimStatus = USB_STATUS_BUSY;
         // Guards against chained arg() calls, where the %1 in the name would be replaced by the
         // next argument, such as the process number.
         p.holders.processes = {{4242, QStringLiteral("tool%1")}};
     },
     "ooooF-", {"  - /dev/bus/usb/001/002 is open in process 4242 (tool%1)\n", "    # quit tool%1, or: kill 4242\n"}, {}},
    {"busy, other users' processes hidden",
     [](CFakeProbe& p) {
         p.claimStatus = USB_STATUS_BUSY;
         // The process list is empty but incomplete, so the doctor must suggest running with sudo
         // instead of concluding that a kernel driver holds the interface.
         p.holders.bAllVisible = false;
     },
     "ooooF-", {"sudo palomir-cli doctor looks at every process"}, {"kill"}},
    {"busy, no process holds it", [](CFakeProbe& p) { p.claimStatus = USB_STATUS_BUSY; }, "ooooF-",
     {"no process has /dev/bus/usb/001/002 open: a kernel driver may hold the interface"}, {"kill"}},
    {"claim refused for permission", [](CFakeProbe& p) { p.claimStatus = USB_STATUS_ACCESS; }, "ooooF-",
     {"interface 0 can be claimed: FAILED: no permission", s_strReload}, {}},
    {"ROM read fails", [](CFakeProbe& p) { p.bRomAnswers = false; }, "oooooF",
     {"adapter answers a ROM read: FAILED: no answer to a read of 16 bytes at 0x80000\n",
      "    # unplug the adapter and plug it in again\n"},
     {"USB/IP"}},
    {"through USB/IP", [](CFakeProbe& p) { p.nUsbIpBus = 1; }, "oooooo",
     {"is present: ok (bus 001 device 002, through USB/IP)\n", "attached here through USB/IP (bus 1 is a vhci_hcd",
      "USB/IP has no authentication: use it only on a trusted network or through an SSH tunnel"},
     {"fix:"}},
    {"through USB/IP, ROM read fails",
     [](CFakeProbe& p) {
         p.nUsbIpBus = 1;
         // Over USB/IP the advice changes from replugging to checking the network.
         p.bRomAnswers = false;
     },
     "oooooF", {"through USB/IP)\n", "    # USB/IP: check the network to the machine the adapter is plugged into"},
     {"plug it in again"}},
    {"USB/IP on another bus", [](CFakeProbe& p) { p.nUsbIpBus = 4; }, "oooooo", {"(bus 001 device 002)\n"}, {"USB/IP"}},
    {"two adapters, the first without permission",
     [](CFakeProbe& p) { p.devices.insert(p.devices.begin(), Device(kVid, kPid, 5, USB_STATUS_ACCESS)); }, "oooooo",
     {"is present: ok (bus 001 device 002)\n", "  - 2 adapters are present; Palomir uses the first that it can open\n"}, {}},
    {"simulated adapter",
     [](CFakeProbe& p) {
         p.stack = {true, QStringLiteral("simulated adapter"), true, true};
         p.nUsbIpBus = 1;  // the machine's bus 1 is not the simulator's
     },
     "oooooo",
     {"USB stack initialises: ok (simulated adapter)\n", "is present: ok (simulated, bus 001 device 002)\n",
      "adapter can be opened: ok\n"},
     {"/dev/", "USB/IP"}},
};

} // namespace

class TestSetupDoctor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with verdictsAndFixes by the _data suffix and runs the test once for each
    // row.
    void verdictsAndFixes_data();
    void verdictsAndFixes();
    void ruleLinesAreTheInstalledRule();
    void fixCommandsSurviveTheShell();
};

void TestSetupDoctor::verdictsAndFixes_data()
{
    // The row carries an index and not the case itself, which spares SCase a metatype declaration.
    QTest::addColumn<int>("nCase");
    for (int i = 0; i < int(std::size(s_cases)); ++i)
        QTest::newRow(s_cases[i].pszName) << i;
}

void TestSetupDoctor::verdictsAndFixes()
{
    QFETCH(int, nCase);
    const SCase& c = s_cases[nCase];
    // A new probe for each row starts the call counters at zero.
    CFakeProbe probe;
    c.setUp(probe);
    const std::vector<SSetupCheck> checks = RunSetupChecks(probe, kVid, kPid);
    const QString strReport = Report(checks);

    // QCOMPARE returns from the test on a mismatch, so the code below can rely on the verdicts
    // being the expected ones.
    QCOMPARE(Results(checks), QString::fromLatin1(c.pszResults));
    const QString strResults = QString::fromLatin1(c.pszResults);
    // A warning still counts as usable: "owoooo" passes, while a failed or skipped check does not.
    QCOMPARE(IsSetupUsable(checks), !strResults.contains('F') && !strResults.contains('-'));
    // The whole report goes into the message. Both arguments are filled in one pass, so the
    // "tool%1" case prints correctly.
    for (const QString& str : c.present)
        QVERIFY2(strReport.contains(str), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(str, strReport)));
    for (const QString& str : c.absent)
        QVERIFY2(!strReport.contains(str), qPrintable(QStringLiteral("unexpected \"%1\" in:\n%2").arg(str, strReport)));

    // The adapter is claimed and read only once the earlier checks passed; the system is
    // looked at only to explain a failure to open or claim.
    QCOMPARE(probe.nClaims, strResults.size() > 4 && strResults[4] != '-' ? 1 : 0);
    // A failed read still counts as one: F at index 5 means that the adapter was asked and did not
    // answer.
    QCOMPARE(probe.nReads, strResults[5] != '-' ? 1 : 0);
    // A failed open or claim is not enough by itself. In "open fails otherwise" the status is
    // USB_STATUS_FAILURE, so nFactsAsked must stay 0; with a busy claim it must be above 0.
    const bool bExplained = strResults[3] == 'F' || strResults[4] == 'F';
    QCOMPARE(probe.nFactsAsked > 0, bExplained && (probe.Adapter().openStatus == USB_STATUS_ACCESS
                                                   || probe.claimStatus == USB_STATUS_ACCESS
                                                   || probe.claimStatus == USB_STATUS_BUSY));
}

void TestSetupDoctor::ruleLinesAreTheInstalledRule()
{
    // The build's rule file, made from the same template the doctor's text comes from.
    QFile file(QStringLiteral(PALOMIR_UDEV_RULE_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString strRuleLine;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Skips comments and blank lines. A later rule line would replace an earlier one, so the
        // comparison expects the file to hold a single rule.
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            strRuleLine = QString::fromUtf8(line);
    }
    QCOMPARE(UdevRuleLine(), strRuleLine);
    // Checks the IDs on their own: two texts made from one template would agree even if both named
    // the wrong device.
    QVERIFY(UdevRuleLine().contains(QLatin1String("ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"0001\"")));

    const QString strGroup = UdevGroupRuleLine();
    QVERIFY(strGroup.endsWith(QLatin1String(", GROUP=\"plugdev\", MODE=\"0660\"")));
    // The uaccess tag grants access through a seat, which the sessions this rule is meant for do
    // not have.
    QVERIFY(!strGroup.contains(QLatin1String("uaccess")));
    // Compares what comes before the first assignment in both rules, so the group rule must match
    // exactly the same device as the installed one.
    QCOMPARE(strGroup.left(strGroup.indexOf(QLatin1String(", GROUP"))),
             strRuleLine.left(strRuleLine.indexOf(QLatin1String(", TAG"))));
}

void TestSetupDoctor::fixCommandsSurviveTheShell()
{
    // What a technician pastes writes exactly the rule: the quoting holds the rule's quotes
    // and braces. The part before "| sudo tee" runs here; nothing is installed.
    CFakeProbe probe;
    // No permission, no rule and no seat together make the doctor offer both echo commands, the
    // rule's and the group's.
    probe.Adapter().openStatus = USB_STATUS_ACCESS;
    probe.rule.strPath.clear();
    probe.seat.strSeat.clear();
    const std::vector<SSetupCheck> checks = RunSetupChecks(probe, kVid, kPid);
    QStringList echoed;
    // Index 3 is the check that the adapter can be opened, where the permission fixes are
    // attached.
    for (const QString& strFix : checks[3].fixes) {
        // Commands without this pipe, such as udevadm or usermod, are passed over and never
        // started.
        const int nPipe = strFix.indexOf(QLatin1String(" | sudo tee "));
        if (!strFix.startsWith(QLatin1String("echo ")) || nPipe < 0)
            continue;
        QProcess sh;
        // Cutting at the pipe leaves just the echo, which needs no root and writes no file.
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), strFix.left(nPipe)});
        // Returns false on a time-out or if the shell did not start, so the test fails after ten
        // seconds at most instead of hanging.
        QVERIFY(sh.waitForFinished(10000));
        echoed << QString::fromUtf8(sh.readAllStandardOutput());
    }
    // The newline is the one echo adds. The list also fixes the order, rule before group, and
    // fails if either command is missing.
    QCOMPARE(echoed, QStringList({UdevRuleLine() + '\n', UdevGroupRuleLine() + '\n'}));
}

// Creates a QCoreApplication without a GUI, which is enough for QProcess and lets the test run
// without a display.
QTEST_GUILESS_MAIN(TestSetupDoctor)

#include "tst_SetupDoctor.moc"
