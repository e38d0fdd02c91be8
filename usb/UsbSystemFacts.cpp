/*
 * Gathers evidence about access to a USB device by reading udev rules, login session files, /proc
 * and sysfs. The methods are independent of each other and share only the root prefix, which
 * Path() puts before the absolute paths they open. What cannot be read is reported as a weaker
 * answer, such as an unset field or a cleared bAllVisible, and not as an error. Paths handed back
 * in the results carry no prefix, so they read as they would on the live system.
 */
#include "usb/UsbSystemFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

namespace {

// Where udev reads rules, highest precedence first: a file in an earlier folder hides one of
// the same name in a later one. /lib is /usr/lib on merged systems and read on others.
const char* const s_ruleFolders[] = {
    "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d",
};

// A rule line matches the adapter when it names both IDs (any case, ATTR or ATTRS).
bool NamesIds(const QByteArray& content, std::uint16_t nVendorId, std::uint16_t nProductId)
{
    // The IDs are padded to four hex digits as sysfs prints them: 0x403 is searched as "0403", and
    // "403" would not match.
    const QRegularExpression vendor(QStringLiteral("ATTRS?\\{idVendor\\}==\"%1\"").arg(nVendorId, 4, 16, QLatin1Char('0')),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression product(QStringLiteral("ATTRS?\\{idProduct\\}==\"%1\"").arg(nProductId, 4, 16, QLatin1Char('0')),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& raw : content.split('\n')) {
        const QString strLine = QString::fromUtf8(raw).trimmed();
        if (strLine.startsWith(QLatin1Char('#')))
            continue;
        // Both IDs must stand on the same line; a vendor on one line and a product on another do
        // not count.
        if (vendor.match(strLine).hasMatch() && product.match(strLine).hasMatch())
            return true;
    }
    return false;
}

// Another process chooses its own name: keep what prints safely on a terminal.
QString PrintableName(const QByteArray& raw)
{
    // At most 64 bytes are kept and each one outside printable ASCII becomes a question mark, so a
    // two-byte UTF-8 letter shows as two. An empty name becomes a single one.
    QString strName;
    for (char c : raw.trimmed().left(64))
        strName += (c >= 0x20 && c < 0x7F) ? QLatin1Char(c) : QLatin1Char('?');
    return strName.isEmpty() ? QStringLiteral("?") : strName;
}

bool IsNumber(const QString& str)
{
    bool bOk = false;
    str.toLongLong(&bOk);
    return bOk;
}

} // namespace

CUsbSystemFacts::CUsbSystemFacts(QString strRoot) : m_strRoot(std::move(strRoot))
{
    // Trailing slashes go because Path() appends a string that starts with one. "/" becomes empty,
    // which makes Path("/proc") plain "/proc".
    while (m_strRoot.endsWith(QLatin1Char('/')))
        m_strRoot.chop(1);
}

QString CUsbSystemFacts::Path(const QString& strAbsolute) const
{
    return m_strRoot + strAbsolute;
}

SUdevRuleState CUsbSystemFacts::UdevRule(const QString& strRuleName, std::uint16_t nVendorId, std::uint16_t nProductId) const
{
    SUdevRuleState state;
    state.bUdevRunning = QFileInfo::exists(Path(QStringLiteral("/run/udev/control")));
    for (const char* pszFolder : s_ruleFolders) {
        const QString strFolder = QLatin1String(pszFolder);
        state.searched << strFolder;
        // The first folder that has the file decides, but the loop runs on so that searched lists
        // every folder.
        if (!state.strPath.isEmpty())
            continue;
        const QString strShown = strFolder + QLatin1Char('/') + strRuleName;
        const QFileInfo info(Path(strShown));
        // exists() follows links and is false for a dangling one, which still occupies the name
        // and hides later folders; hence the second test.
        if (!info.exists() && !info.isSymLink())
            continue;
        state.strPath = strShown;
        // udev treats a rule file linked to /dev/null as disabled, so there is no content to
        // examine.
        if (info.isSymLink() && info.symLinkTarget() == QLatin1String("/dev/null")) {
            state.bMasked = true;
            continue;
        }
        QFile file(info.filePath());
        // Reads at most 1 MiB. If the file cannot be opened, strPath is still set and
        // bNamesAdapter keeps its initial value.
        if (file.open(QIODevice::ReadOnly))
            state.bNamesAdapter = NamesIds(file.read(1 << 20), nVendorId, nProductId);
    }
    return state;
}

SSeatState CUsbSystemFacts::Seat(const QString& strSeat, const QString& strSessionId) const
{
    SSeatState state;
    state.bSeatManager = QFileInfo(Path(QStringLiteral("/run/systemd/seats"))).isDir();
    // A seat named by the caller is taken as it is, and the session file is not consulted.
    if (!strSeat.isEmpty()) {
        state.strSeat = strSeat;
        return state;
    }
    // The session id names a file; anything but a plain word is not looked up.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The pattern admits no slash or dot, so the id cannot lead out of the sessions folder. An
    // empty id fails too and leaves the seat unset.
    if (!word.match(strSessionId).hasMatch())
        return state;
    QFile file(Path(QStringLiteral("/run/systemd/sessions/") + strSessionId));
    if (!file.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray& line : file.read(1 << 16).split('\n')) {
        if (line.startsWith("SEAT="))
            state.strSeat = PrintableName(line.mid(5));
    }
    return state;
}

SSeatState CUsbSystemFacts::SessionSeat() const
{
    return Seat(qEnvironmentVariable("XDG_SEAT"), qEnvironmentVariable("XDG_SESSION_ID"));
}

SNodeHolders CUsbSystemFacts::Holders(std::uint8_t nBus, std::uint8_t nAddress, qint64 nSelfPid) const
{
    SNodeHolders holders;
    // Bus 1, address 12 gives /dev/bus/usb/001/012. The root is left off because this is compared
    // with the link targets in /proc, not opened.
    holders.strNode = QStringLiteral("/dev/bus/usb/%1/%2").arg(nBus, 3, 10, QLatin1Char('0')).arg(nAddress, 3, 10, QLatin1Char('0'));
    const QDir proc(Path(QStringLiteral("/proc")));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strPid : pids) {
        // /proc also holds entries such as "self" and "sys"; only numeric names are processes.
        if (!IsNumber(strPid) || strPid.toLongLong() == nSelfPid)
            continue;
        const QString strFdDir = proc.filePath(strPid + QLatin1String("/fd"));
        const QFileInfo fdInfo(strFdDir);
        if (!fdInfo.isDir())
            continue;  // a process that ended while being looked at
        // Another user's descriptors are usually closed to an ordinary account. The flag tells the
        // caller that an empty list then does not prove the node is free.
        if (!fdInfo.isReadable() || !fdInfo.isExecutable()) {
            holders.bAllVisible = false;
            continue;
        }
        const QDir fdDir(strFdDir);
        const QStringList fds = fdDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& strFd : fds) {
            const QFileInfo link(fdDir.filePath(strFd));
            if (link.isSymLink() && link.symLinkTarget() == holders.strNode) {
                QFile comm(proc.filePath(strPid + QLatin1String("/comm")));
                const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.read(256) : QByteArray();
                holders.processes.emplace_back(strPid.toLongLong(), PrintableName(name));
                // One match is enough: a process with several descriptors on the node is listed
                // once.
                break;
            }
        }
    }
    return holders;
}

bool CUsbSystemFacts::IsUsbIpBus(std::uint8_t nBus) const
{
    // /sys/bus/usb/devices/usbN links to the root hub, e.g.
    // /sys/devices/platform/vhci_hcd.0/usbN; the controller's driver link names vhci_hcd.
    static const QRegularExpression controller(QStringLiteral("^vhci_hcd(\\.[0-9]+)?$"));
    // Both paths are canonical so that the prefix test below holds even when the root is reached
    // through a symbolic link. A bus that does not exist gives an empty path and the answer false.
    const QString strRoot = QFileInfo(m_strRoot.isEmpty() ? QStringLiteral("/") : m_strRoot).canonicalFilePath();
    const QString strHub = QFileInfo(Path(QStringLiteral("/sys/bus/usb/devices/usb%1").arg(nBus))).canonicalFilePath();
    if (strRoot.isEmpty() || strHub.isEmpty())
        return false;
    const QString strSys = QDir(strRoot).filePath(QStringLiteral("sys"));
    // Climbs from the hub towards sys and stops there. For /sys/devices/platform/vhci_hcd.0/usb3,
    // "usb3" does not match the pattern, but its parent "vhci_hcd.0" does.
    for (QDir dir(strHub); dir.path().startsWith(strSys + QLatin1Char('/')); ) {
        const QFileInfo driver(dir.filePath(QStringLiteral("driver")));
        if (controller.match(dir.dirName()).hasMatch()
            || (driver.isSymLink() && QFileInfo(driver.symLinkTarget()).fileName() == QLatin1String("vhci_hcd")))
            return true;
        if (!dir.cdUp())
            break;
    }
    return false;
}
