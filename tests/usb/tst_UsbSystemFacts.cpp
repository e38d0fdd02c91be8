// What the doctor reads from the system, read from fixture trees laid out like /etc, /run,
// /usr/lib, /proc and /sys.

#include "usb/UsbSystemFacts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace {

// Every rules directory in the fixtures uses this one file name, so the rows differ only in which
// directory holds the file and what is in it.
constexpr char kRuleName[] = "70-palomir-adapter.rules";
constexpr char kGoodRule[] =
    "# comment\nSUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"0001\", TAG+=\"uaccess\"\n";

// Creates missing parent directories first, so callers can name deep paths in an empty root.
// Success means the file opened and the full byte count was accepted; empty content also succeeds,
// since write returns 0 and the size is 0.
bool Write(const QString& strPath, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The target is stored as given and need not exist, so a link can dangle or hold text such as
// "socket:[4711]". QFile::link does not replace an existing file, so each link path can be used
// once per root.
bool Link(const QString& strTarget, const QString& strLink)
{
    QDir().mkpath(QFileInfo(strLink).path());
    return QFile::link(strTarget, strLink);
}

} // namespace

using FileMap = QMap<QString, QByteArray>;  // path below the root -> content; "->X" makes a link to X

// Qt Test runs each slot once per row of the _data slot with the same name. Every run builds its
// own temporary root and hands it to CUsbSystemFacts, so no row sees another's files or depends on
// its order.
class TestUsbSystemFacts : public QObject
{
    Q_OBJECT

private slots:
    void udevRule_data();
    void udevRule();
    void seat_data();
    void seat();
    void holdersOfTheNode();
    void usbIpBus_data();
    void usbIpBus();
};

void TestUsbSystemFacts::udevRule_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<QString>("strPath");
    QTest::addColumn<bool>("bMasked");
    QTest::addColumn<bool>("bNamesAdapter");

    const QString strEtc = QStringLiteral("/etc/udev/rules.d/") + kRuleName;
    const QString strUsr = QStringLiteral("/usr/lib/udev/rules.d/") + kRuleName;
    const QString strLocal = QStringLiteral("/usr/local/lib/udev/rules.d/") + kRuleName;
    // Still a well-formed rule, but for a different vendor, so only the ID comparison can reject
    // it.
    const QByteArray otherIds = QByteArray(kGoodRule).replace("1209", "16c0");

    QTest::newRow("none") << FileMap{} << QString() << false << false;
    QTest::newRow("package's") << FileMap{{strUsr, kGoodRule}} << strUsr << false << true;
    QTest::newRow("/usr/local is read") << FileMap{{strLocal, kGoodRule}} << strLocal << false << true;
    // Both files exist and the package's one would match. Expecting the /etc path with no match
    // shows that the search stops at the first directory holding the name.
    QTest::newRow("/etc hides the package's") << FileMap{{strEtc, otherIds}, {strUsr, kGoodRule}} << strEtc << false << false;
    // The link target is the real /dev/null, outside the root. The path of the link itself is
    // still reported, so a caller can tell a masked rule from a missing one.
    QTest::newRow("masked") << FileMap{{strEtc, "->/dev/null"}, {strUsr, kGoodRule}} << strEtc << true << false;
    QTest::newRow("upper case, ATTRS")
        << FileMap{{strEtc, "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1209\", ATTRS{idProduct}==\"0001\", MODE=\"0666\"\n"}}
        << strEtc << false << true;
    QTest::newRow("IDs only in a comment")
        << FileMap{{strEtc, "# ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"0001\"\nSUBSYSTEM==\"usb\"\n"}} << strEtc << false << false;
    // In udev each line is a rule of its own, so both IDs have to match within one line.
    QTest::newRow("IDs on different lines")
        << FileMap{{strEtc, "ATTR{idVendor}==\"1209\"\nATTR{idProduct}==\"0001\"\n"}} << strEtc << false << false;
    QTest::newRow("another name is not this rule") << FileMap{{"/etc/udev/rules.d/99-other.rules", kGoodRule}} << QString() << false << false;
}

void TestUsbSystemFacts::udevRule()
{
    QFETCH(FileMap, files);
    QFETCH(QString, strPath);
    QFETCH(bool, bMasked);
    QFETCH(bool, bNamesAdapter);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Keys begin with a slash and are appended to the root directly. A value of "->/dev/null"
    // loses its first two characters and becomes the link target.
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString strFile = root.path() + it.key();
        if (it.value().startsWith("->"))
            QVERIFY(Link(QString::fromUtf8(it.value().mid(2)), strFile));
        else
            QVERIFY(Write(strFile, it.value()));
    }

    const SUdevRuleState state = CUsbSystemFacts(root.path()).UdevRule(QLatin1String(kRuleName), 0x1209, 0x0001);
    // The expected path carries no temporary prefix: results are given as seen from inside the
    // root.
    QCOMPARE(state.strPath, strPath);
    QCOMPARE(state.bMasked, bMasked);
    QCOMPARE(state.bNamesAdapter, bNamesAdapter);
    QCOMPARE(state.searched.first(), QStringLiteral("/etc/udev/rules.d"));
    QVERIFY(state.searched.contains(QStringLiteral("/usr/lib/udev/rules.d")));
    // No row creates anything under /run, so this must be false until the control file is written
    // below. An empty regular file there is enough to turn it true.
    QVERIFY(!state.bUdevRunning);

    QVERIFY(Write(root.path() + "/run/udev/control", ""));
    QVERIFY(CUsbSystemFacts(root.path()).UdevRule(QLatin1String(kRuleName), 0x1209, 0x0001).bUdevRunning);
}

void TestUsbSystemFacts::seat_data()
{
    QTest::addColumn<QString>("strXdgSeat");
    QTest::addColumn<QString>("strSessionId");
    QTest::addColumn<QString>("strSeat");

    QTest::newRow("XDG_SEAT") << "seat1" << "" << "seat1";
    QTest::newRow("session file") << "" << "7" << "seat0";
    QTest::newRow("session without a seat") << "" << "c2" << "";
    QTest::newRow("no session") << "" << "" << "";
    QTest::newRow("unknown session") << "" << "99" << "";
    // An id is a file name, never a path: the planted file outside sessions/ is not read.
    QTest::newRow("id with a path") << "" << "../planted" << "";
}

void TestUsbSystemFacts::seat()
{
    QFETCH(QString, strXdgSeat);
    QFETCH(QString, strSessionId);
    QFETCH(QString, strSeat);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(Write(root.path() + "/run/systemd/sessions/7", "UID=1000\nSEAT=seat0\nACTIVE=1\n"));
    QVERIFY(Write(root.path() + "/run/systemd/sessions/c2", "UID=1000\nREMOTE=1\n"));
    // Sits one level above sessions/, exactly where "../planted" would lead. Without this file,
    // the row would pass even if the id were joined to the path unchecked.
    QVERIFY(Write(root.path() + "/run/systemd/planted", "SEAT=planted\n"));

    CUsbSystemFacts facts(root.path());
    QCOMPARE(facts.Seat(strXdgSeat, strSessionId).strSeat, strSeat);
    QVERIFY(!facts.Seat(strXdgSeat, strSessionId).bSeatManager);
    // Must come after the false check above. The same object then answers true, so the directory
    // is looked up on each call and not remembered from construction.
    QVERIFY(QDir(root.path()).mkpath("run/systemd/seats"));
    QVERIFY(facts.Seat(strXdgSeat, strSessionId).bSeatManager);
}

void TestUsbSystemFacts::holdersOfTheNode()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString strProc = root.path() + "/proc/";
    // Bus 1 and device 2, each padded to three digits.
    const QString strNode = QStringLiteral("/dev/bus/usb/001/002");
    // 100 holds the node among other files; 200 holds another device; 300 is the doctor
    // itself; 400 names itself with terminal escapes; "self" and "net" are no processes.
    QVERIFY(Link("/dev/null", strProc + "100/fd/0"));
    QVERIFY(Link("socket:[4711]", strProc + "100/fd/1"));
    QVERIFY(Link(strNode, strProc + "100/fd/7"));
    QVERIFY(Write(strProc + "100/comm", "flashtool\n"));
    QVERIFY(Link("/dev/bus/usb/001/003", strProc + "200/fd/3"));
    QVERIFY(Write(strProc + "200/comm", "other\n"));
    QVERIFY(Link(strNode, strProc + "300/fd/9"));
    QVERIFY(Link(strNode, strProc + "400/fd/4"));
    QVERIFY(Write(strProc + "400/comm", "evil\x1b[2J\n"));
    QVERIFY(Link(strNode, strProc + "self/fd/5"));
    QVERIFY(QDir(strProc).mkpath("net"));

    SNodeHolders holders = CUsbSystemFacts(root.path()).Holders(1, 2, 300);
    QCOMPARE(holders.strNode, strNode);
    // Directory listing order is not something to rely on; sorting the pairs puts them in process
    // id order.
    std::sort(holders.processes.begin(), holders.processes.end());
    // Only the escape byte becomes "?", the printable "[2J" stays, and the trailing newline of
    // comm is dropped.
    const std::vector<std::pair<qint64, QString>> expected = {{100, QStringLiteral("flashtool")}, {400, QStringLiteral("evil?[2J")}};
    QCOMPARE(holders.processes, expected);
    QVERIFY(holders.bAllVisible);

    // Another user's descriptors cannot be listed, except by root.
    QVERIFY(Link(strNode, strProc + "500/fd/3"));
    QVERIFY(QFile::setPermissions(strProc + "500/fd", QFileDevice::Permissions()));
    holders = CUsbSystemFacts(root.path()).Holders(1, 2, 300);
    // Restored before any comparison, because a failing QCOMPARE returns at once and would leave a
    // directory that the temporary root may be unable to clean up.
    QVERIFY(QFile::setPermissions(strProc + "500/fd", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const bool bRoot = geteuid() == 0;
    QCOMPARE(holders.bAllVisible, bRoot);
    // Root ignores the permission bits and finds 100, 400 and 500, the last without a comm file;
    // any other user finds only the first two.
    QCOMPARE(holders.processes.size(), bRoot ? std::size_t(3) : std::size_t(2));
}

void TestUsbSystemFacts::usbIpBus_data()
{
    QTest::addColumn<int>("nBus");
    QTest::addColumn<bool>("bUsbIp");

    QTest::newRow("PCI host controller") << 1 << false;
    QTest::newRow("vhci_hcd.0 with its driver") << 3 << true;
    // The controller's name alone has to be enough here.
    QTest::newRow("vhci_hcd.1 without a driver link") << 4 << true;
    // The opposite case: the name does not match, so the driver link decides.
    QTest::newRow("controller whose driver is vhci_hcd") << 5 << true;
    QTest::newRow("link that leaves the tree") << 6 << false;
    QTest::newRow("name that only holds vhci_hcd") << 7 << false;
    QTest::newRow("no such bus") << 9 << false;
}

void TestUsbSystemFacts::usbIpBus()
{
    QFETCH(int, nBus);
    QFETCH(bool, bUsbIp);

    // Laid out as sysfs: /sys/bus/usb/devices/usbN links to the root hub below its controller.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString strSys = root.path() + "/sys/";
    const QString strDevices = strSys + "bus/usb/devices/";
    const std::pair<int, const char*> hubs[] = {
        {1, "pci0000:00/0000:00:14.0"}, {3, "platform/vhci_hcd.0"}, {4, "platform/vhci_hcd.1"},
        {5, "platform/usbip-vhci.2"}, {7, "platform/not_vhci_hcd.3"},
    };
    for (const auto& [nHub, pszController] : hubs) {
        const QString strHub = QStringLiteral("devices/%1/usb%2").arg(QLatin1String(pszController)).arg(nHub);
        QVERIFY(QDir(strSys).mkpath(strHub));
        // Relative links resolve from their own directory: three levels up from bus/usb/devices is
        // the sys directory, so the link stays inside the root.
        QVERIFY(Link(QStringLiteral("../../../") + strHub, strDevices + QStringLiteral("usb%1").arg(nHub)));
    }
    QVERIFY(QDir(strSys).mkpath("bus/pci/drivers/xhci_hcd"));
    QVERIFY(QDir(strSys).mkpath("bus/platform/drivers/vhci_hcd"));
    QVERIFY(Link("../../../bus/pci/drivers/xhci_hcd", strSys + "devices/pci0000:00/0000:00:14.0/driver"));
    QVERIFY(Link("../../../bus/platform/drivers/vhci_hcd", strSys + "devices/platform/vhci_hcd.0/driver"));
    QVERIFY(Link("../../../bus/platform/drivers/vhci_hcd", strSys + "devices/platform/usbip-vhci.2/driver"));
    // The absolute target names a vhci_hcd controller but points out of the fixture, so the text
    // of the link must not be enough for a match.
    QVERIFY(Link("/sys/devices/platform/vhci_hcd.0/usb6", strDevices + "usb6"));

    // The cast loses nothing, as the rows use bus numbers from 1 to 9.
    QCOMPARE(CUsbSystemFacts(root.path()).IsUsbIpBus(std::uint8_t(nBus)), bUsbIp);
}

QTEST_GUILESS_MAIN(TestUsbSystemFacts)

#include "tst_UsbSystemFacts.moc"
