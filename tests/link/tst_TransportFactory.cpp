// Choosing the back end from the environment, and the simulator folder's round trip.

#include "sim/SimBus.h"
#include "sim/SimFaultList.h"
#include "sim/SimHotplugMonitor.h"
#include "usb/LibusbHotplugMonitor.h"
#include "usb/LibusbTransport.h"
#include "usb/TraceTransport.h"
#include "link/TransportFactory.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"
#include "tests/TestFiles.h"
#include "tests/link/SimBusOf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Follows the way from environment variables to options, from options to a transport set-up, and
// from there to the simulator's memory files and back. TransportOptionsFromEnvironment() reads the
// PALOMIR_ variables, CreateTransport() picks the back end and loads the simulator folder, a
// CUsbController moves bytes across it, and SaveSimulatorState() writes the memory files. Refused
// input does not stop the set-up: it comes back as text in the options or in simProblems, which
// the tests compare. The environment belongs to the whole process, so tests that set variables
// also unset them.
STransportOptions Simulated(const QString& strDir = {}, const QString& strTrace = {})
{
    STransportOptions options;
    options.bSimulate = true;
    options.strSimDir = strDir;
    options.strTracePath = strTrace;
    return options;
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot with the _data suffix is not a test
// itself: it fills the rows for its namesake, which then runs once for each row.
class TestTransportFactory : public QObject
{
    Q_OBJECT

private slots:
    void optionsFromEnvironment_data();
    void optionsFromEnvironment();
    void faultsFromEnvironment_data();
    void faultsFromEnvironment();
    void linkAndQueueFromEnvironment_data();
    void linkAndQueueFromEnvironment();
    void libusbUnlessSimulationIsAsked();
    void simulatorFolderIsCreatedLoadedAndSaved();
    void unusableMemoryFileIsRefusedAndKept_data();
    void unusableMemoryFileIsRefusedAndKept();
    void romIsReadButNeverWritten();
    void linkPlantedAfterLoadIsNotFollowed_data();
    void linkPlantedAfterLoadIsNotFollowed();
    void faultsStrikeAtTheirTransfer_data();
    void faultsStrikeAtTheirTransfer();
    void traceWrapsTheSimulatedAdapter();
    void unopenableTraceWarnsAndRunsUntraced();
};

// The simulator variable has three readings: a word for no, a word for yes, or the name of a
// folder. The words count in any mix of cases and only as the whole value.
void TestTransportFactory::optionsFromEnvironment_data()
{
    QTest::addColumn<bool>("simSet");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("simDir");
    QTest::newRow("unset") << false << "" << "" << false << "";
    // Set but empty means the same as unset: the real adapter.
    QTest::newRow("empty") << true << "" << "" << false << "";
    for (const char* psz : {"0", "no", "false", "off", "OFF", "False", "nO"})
        QTest::addRow("real adapter: %s", psz) << true << psz << "" << false << "";
    for (const char* psz : {"1", "yes", "true", "on", "ON", "True", "yEs"})
        QTest::addRow("built-in: %s", psz) << true << psz << "" << true << "";
    QTest::newRow("folder") << true << "/tmp/sim state" << "" << true << "/tmp/sim state";
    // These folder names start with or resemble a switch word. Reading "00" as a number, or
    // matching just the start of "offline", would take them for switches.
    QTest::newRow("folder 00") << true << "00" << "" << true << "00";
    QTest::newRow("folder 2") << true << "2" << "" << true << "2";
    QTest::newRow("folder offline") << true << "offline" << "" << true << "offline";
    // The way to name a folder called 0, since a bare "0" asks for the real adapter.
    QTest::newRow("folder ./0") << true << "./0" << "" << true << "./0";
    // Tracing does not depend on simulation: the path is taken while the real adapter stays
    // chosen.
    QTest::newRow("trace") << false << "" << "/tmp/wire.txt" << false << "";
}

void TestTransportFactory::optionsFromEnvironment()
{
    QFETCH(bool, simSet);
    QFETCH(QString, sim);
    QFETCH(QString, trace);
    QFETCH(bool, simulate);
    QFETCH(QString, simDir);
    // Both variables are set or unset afresh for each row before they are read, so no row depends
    // on what the one before it left.
    if (simSet)
        qputenv("PALOMIR_SIMULATOR", sim.toUtf8());
    else
        qunsetenv("PALOMIR_SIMULATOR");
    if (trace.isEmpty())
        qunsetenv("PALOMIR_TRACE");
    else
        qputenv("PALOMIR_TRACE", trace.toUtf8());

    const STransportOptions options = TransportOptionsFromEnvironment();
    QCOMPARE(options.bSimulate, simulate);
    QCOMPARE(options.strSimDir, simDir);
    QCOMPARE(options.strTracePath, trace);
    qunsetenv("PALOMIR_SIMULATOR");
    qunsetenv("PALOMIR_TRACE");
}

void TestTransportFactory::faultsFromEnvironment_data()
{
    QTest::addColumn<QString>("spec");  // "-": unset
    QTest::addColumn<int>("faults");
    QTest::addColumn<bool>("refused");

    QTest::newRow("unset") << "-" << 0 << false;
    // The list is separated by commas, each entry being a kind of fault and the number of the
    // transfer it strikes. Numbers start at 1, which is why the next row's fail@0 is refused.
    QTest::newRow("two") << "fail@3,short-read@4" << 2 << false;
    QTest::newRow("malformed") << "fail@0" << 0 << true;
}

void TestTransportFactory::faultsFromEnvironment()
{
    QFETCH(QString, spec);
    QFETCH(int, faults);
    QFETCH(bool, refused);
    if (spec == QLatin1String("-"))
        qunsetenv("PALOMIR_SIM_FAULTS");
    else
        qputenv("PALOMIR_SIM_FAULTS", spec.toUtf8());
    const STransportOptions options = TransportOptionsFromEnvironment();
    qunsetenv("PALOMIR_SIM_FAULTS");
    std::vector<SSimFaultAt> armed;
    QString strError;
    // This parse succeeds for the malformed row too: the refused text is kept out of strSimFaults,
    // so nothing is armed and the complaint stands in strSimFaultsError alone.
    QVERIFY(ParseSimFaults(options.strSimFaults, armed, strError));
    QCOMPARE(int(armed.size()), faults);
    QCOMPARE(options.strSimFaultsError.startsWith(QLatin1String("PALOMIR_SIM_FAULTS: ")), refused);
    // The message has to quote the entry it refuses, so that the user can find it in a longer
    // list.
    if (refused)
        QVERIFY2(options.strSimFaultsError.contains(QLatin1String("fail@0")), qPrintable(options.strSimFaultsError));
}

void TestTransportFactory::linkAndQueueFromEnvironment_data()
{
    // The marker keeps two cases apart that an empty string would merge: a variable that is unset
    // and one that is set to nothing.
    QTest::addColumn<QString>("link");   // "-": unset
    QTest::addColumn<QString>("queue");  // "-": unset
    QTest::addColumn<bool>("fullSpeed");
    QTest::addColumn<bool>("linkRefused");
    QTest::addColumn<uint>("depth");     // what new controllers get
    QTest::addColumn<bool>("queueRefused");

    QTest::newRow("unset") << "-" << "-" << false << false << USB_QUEUE_DEPTH_DEFAULT << false;
    QTest::newRow("empty") << "" << "" << false << false << USB_QUEUE_DEPTH_DEFAULT << false;
    QTest::newRow("full speed, one at a time") << "fullspeed" << "1" << true << false << 1u << false;
    // Blanks around the value and its case do not matter, and 256 is the greatest depth accepted.
    QTest::newRow("any case, blanks, deepest") << " FULLSPEED " << " 256 " << true << false << 256u << false;
    // Each variable is judged by itself. A refused model leaves the link model off, a refused
    // depth leaves the default, and each has its own message.
    QTest::newRow("unknown model, zero") << "slow" << "0" << false << true << USB_QUEUE_DEPTH_DEFAULT << true;
    // One above the greatest depth. It falls back to the default and is not cut down to 256.
    QTest::newRow("too deep") << "-" << "257" << false << false << USB_QUEUE_DEPTH_DEFAULT << true;
    QTest::newRow("hex is not a depth") << "-" << "0x10" << false << false << USB_QUEUE_DEPTH_DEFAULT << true;
}

void TestTransportFactory::linkAndQueueFromEnvironment()
{
    QFETCH(QString, link);
    QFETCH(QString, queue);
    QFETCH(bool, fullSpeed);
    QFETCH(bool, linkRefused);
    QFETCH(uint, depth);
    QFETCH(bool, queueRefused);
    const auto set = [](const char* pszName, const QString& strValue) {
        if (strValue == QLatin1String("-"))
            qunsetenv(pszName);
        else
            qputenv(pszName, strValue.toUtf8());
    };
    set("PALOMIR_SIM_LINK", link);
    set("PALOMIR_USB_QUEUE", queue);
    // Not const: simulation is switched on further down, once the values read from the environment
    // have been checked.
    STransportOptions options = TransportOptionsFromEnvironment();
    qunsetenv("PALOMIR_SIM_LINK");
    qunsetenv("PALOMIR_USB_QUEUE");
    QCOMPARE(options.bSimFullSpeed, fullSpeed);
    QCOMPARE(options.strSimLinkError.startsWith(QLatin1String("PALOMIR_SIM_LINK: ")), linkRefused);
    QCOMPARE(options.strQueueError.startsWith(QLatin1String("PALOMIR_USB_QUEUE: ")), queueRefused);

    // The link model belongs to the simulated bus, so the set-up must be a simulated one for
    // SimBusOf() to find it. The variables read above do not ask for simulation themselves.
    options.bSimulate = true;
    const STransportSetup setup = CreateTransport(options);
    QCOMPARE(SimBusOf(setup)->FullSpeedLink() != nullptr, fullSpeed);
    QCOMPARE(setup.nQueueDepth, depth);
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    QCOMPARE(controller.QueueDepth(), depth);
    // A depth of 1 also brings the write window down to 1, so that transfers really go one at a
    // time. Any other depth in the table, 256 as well as the default, gives the adapter's full
    // window.
    QCOMPARE(controller.WriteWindow(), depth == 1 ? 1u : ADAPTER_WRITE_WINDOW);
}

void TestTransportFactory::libusbUnlessSimulationIsAsked()
{
    // Nothing is opened on this set-up, so the checks need no adapter plugged in.
    STransportSetup setup = CreateTransport(STransportOptions{});
    QVERIFY(!setup.bSimulated);
    QVERIFY(dynamic_cast<CLibusbTransport*>(setup.pTransport.get()) != nullptr);
    QVERIFY(dynamic_cast<CLibusbHotplugMonitor*>(CreateHotplugMonitor(setup).get()) != nullptr);
    // Saving is a success when there is no simulator, so callers need not ask which back end they
    // have.
    QVERIFY(SaveSimulatorState(setup));

    setup = CreateTransport(Simulated());
    QVERIFY(setup.bSimulated);
    // Without a trace nothing stands between the controller and the bus: both pointers name the
    // same object.
    QCOMPARE(setup.pTransport, setup.pSimBus);
    QVERIFY(dynamic_cast<CSimHotplugMonitor*>(CreateHotplugMonitor(setup).get()) != nullptr);
    // Built-in contents: the ROM pattern, and nothing to save.
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    QCOMPARE(controller.Instance(), 0u);
    unsigned char byte = 0;
    controller.ReadMemory(0x80123, &byte, 1);
    // The expected byte comes from the simulator's own pattern function, so the test holds no copy
    // of the pattern.
    QCOMPARE(byte, CSimAdapter::InitialRomByte(0x80123));
    QVERIFY(SaveSimulatorState(setup));
}

void TestTransportFactory::simulatorFolderIsCreatedLoadedAndSaved()
{
    QTemporaryDir base;
    // Neither "state" nor "run" exists yet, so the whole path has to be created.
    const QString strDir = base.filePath("state/run");
    {
        // The inner block ends this set-up and its controller before the folder is loaded again,
        // so the byte read at the end can only have come from the file.
        const STransportSetup setup = CreateTransport(Simulated(strDir));
        QVERIFY(QFileInfo(strDir).isDir());
        QCOMPARE(setup.strSimDir, strDir);
        QVERIFY(setup.simProblems.isEmpty());
        CUsbController controller(setup.pTransport, setup.nQueueDepth);
        controller.Open();
        // Offset 1 in the internal RAM window (0x8001 - 0x8000), hence the bytes 00 5A at the
        // start of the file below.
        controller.WriteMemory(0x8001, 0x5A, 1);
        QVERIFY(SaveSimulatorState(setup));
    }
    const QByteArray ram = ReadFile(QDir(strDir).filePath("ram-internal.bin"));
    // The whole window is saved, 0x8000 = 32768 bytes, not just what was written. The load accepts
    // no other size.
    QCOMPARE(ram.size(), 0x8000);
    QCOMPARE(ram.mid(0, 2), QByteArray("\x00\x5A", 2));
    QCOMPARE(ReadFile(QDir(strDir).filePath("ram-external.bin")).size(), 0x40000);
    // Flash that nothing has written reads as 0xFF throughout.
    QCOMPARE(ReadFile(QDir(strDir).filePath("adapter-flash.bin")), QByteArray(0x8000, char(0xFF)));
    // The ROM is input only: a run without a rom.bin does not leave one behind.
    QVERIFY(!QFile::exists(QDir(strDir).filePath("rom.bin")));

    // The next run sees the write, and takes its own files without a word.
    const STransportSetup setup = CreateTransport(Simulated(strDir));
    QVERIFY(setup.simProblems.isEmpty());
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    unsigned char byte = 0;
    controller.ReadMemory(0x8001, &byte, 1);
    QCOMPARE(byte, static_cast<unsigned char>(0x5A));
}

namespace {
// Both markers are negative, so neither can be mistaken for a file size in the same column.
constexpr int kFolder = -1;  // a folder of that name
constexpr int kLink = -2;    // a link to a file of the right size outside the simulator folder
} // namespace

// A memory file must be a regular file, not a link, and exactly as large as its window. One byte
// short (0x1FFFF = 131071) is refused as firmly as one byte over (0x40001 = 262145). The texts
// give sizes in decimal, so 0x2000 appears as 8192.
void TestTransportFactory::unusableMemoryFileIsRefusedAndKept_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");  // or kFolder, kLink
    QTest::addColumn<QString>("why");

    QTest::newRow("rom.bin of 1 MiB") << "rom.bin" << 0x100000 << "has 1048576 bytes, but the ROM window holds 131072";
    QTest::newRow("rom.bin a byte short") << "rom.bin" << 0x1FFFF << "has 131071 bytes, but the ROM window holds 131072";
    QTest::newRow("rom.bin a folder") << "rom.bin" << kFolder << "is not a regular file";
    QTest::newRow("rom.bin a link") << "rom.bin" << kLink << "is a symbolic link";
    QTest::newRow("ram-internal.bin a link") << "ram-internal.bin" << kLink << "is a symbolic link";
    QTest::newRow("adapter-flash.bin a link") << "adapter-flash.bin" << kLink << "is a symbolic link";
    // An empty file is not taken as a blank memory; it is refused like any other wrong size.
    QTest::newRow("ram-internal.bin empty")
        << "ram-internal.bin" << 0 << "has 0 bytes, but the internal RAM window holds 32768";
    QTest::newRow("ram-external.bin a byte long")
        << "ram-external.bin" << 0x40001 << "has 262145 bytes, but the external RAM window holds 262144";
    QTest::newRow("adapter-flash.bin of 8 KiB")
        << "adapter-flash.bin" << 0x2000 << "has 8192 bytes, but the adapter flash holds 32768";
}

// The run goes on with the built-in contents for that file, loads and saves the others, and
// never writes the refused file.
void TestTransportFactory::unusableMemoryFileIsRefusedAndKept()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QString, why);
    QTemporaryDir base;
    QTemporaryDir outside;
    const QDir dir(base.path());
    const QString strPath = dir.filePath(file);
    const QString strTarget = QDir(outside.path()).filePath(file);
    // The ROM window holds 128 KiB, the external RAM 256 KiB, the internal RAM and the adapter
    // flash 32 KiB each.
    const int nWindowSize = file == "rom.bin" ? 0x20000 : file == "ram-external.bin" ? 0x40000 : 0x8000;
    // A link's target gets exactly the right size, so that the link itself is the sole reason to
    // refuse it. For kFolder, qMax() turns the -1 into an empty array, which is then not used.
    const QByteArray content(size == kLink ? nWindowSize : qMax(size, 0), char(0x5A));
    if (size == kFolder) {
        QVERIFY(dir.mkdir(file));
    } else if (size == kLink) {
        QVERIFY(WriteFile(strTarget, content));
        QVERIFY(QFile::link(strTarget, strPath));
    } else {
        QVERIFY(WriteFile(strPath, content));
    }
    // A good file beside it is still taken.
    QByteArray external(0x40000, '\0');
    // One byte that differs from the built-in zero shows later whether this file was loaded.
    external[0] = char(0x33);
    if (file != QLatin1String("ram-external.bin"))
        QVERIFY(WriteFile(dir.filePath("ram-external.bin"), external));

    const STransportSetup setup = CreateTransport(Simulated(base.path()));
    // Exactly one complaint: the good file beside the refused one, and the files that are not
    // there, cause none.
    QCOMPARE(setup.simProblems.size(), 1);
    const QString strProblem = setup.simProblems.first();
    QVERIFY2(strProblem.startsWith(QDir::toNativeSeparators(strPath) + QLatin1Char(' ') + why), qPrintable(strProblem));
    // The folder stays in use after a refusal, since the other files are still to be saved there.
    QCOMPARE(setup.strSimDir, base.path());

    const std::shared_ptr<CSimAdapter> pAdapter = SimBusOf(setup)->Adapter();
    // A fresh adapter serves as the reference for the built-in contents. Had the refused file got
    // in, its 0x5A bytes would show in one of the comparisons below.
    const CSimAdapter builtIn;
    QCOMPARE(pAdapter->DriveBytes(0x80000, 0x20000), builtIn.DriveBytes(0x80000, 0x20000));
    QCOMPARE(pAdapter->DriveByte(0x8000), std::uint8_t(0));
    QCOMPARE(pAdapter->Flash(), builtIn.Flash());
    if (file != QLatin1String("ram-external.bin"))
        QCOMPARE(pAdapter->DriveByte(0x400000), std::uint8_t(0x33));
    else
        QCOMPARE(pAdapter->DriveByte(0x400000), std::uint8_t(0));

    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    // One byte goes into each RAM window, so that a saved file can be told from an unsaved one.
    // 0x400001 is offset 1 of the external RAM, right behind the 0x33 that was loaded.
    controller.WriteMemory(0x8000, 0x77, 1);
    controller.WriteMemory(0x400001, 0x44, 1);
    controller.Close();
    // The refusal was reported at load. Leaving that file out now does not count as a failed save.
    QVERIFY(SaveSimulatorState(setup));

    if (size == kFolder) {
        QVERIFY(QFileInfo(strPath).isDir());
    } else if (size == kLink) {
        // The link must still be a link and its target unchanged: a save that replaced the link
        // would fail the first check, one that wrote through it the second.
        QCOMPARE(QFileInfo(strPath).symLinkTarget(), strTarget);
        QCOMPARE(ReadFile(strTarget), content);
    } else {
        QCOMPARE(ReadFile(strPath), content);
    }
    // Skipped when this is the refused file, since that one must still hold its old content.
    if (file != QLatin1String("ram-internal.bin"))
        QCOMPARE(ReadFile(dir.filePath("ram-internal.bin")).left(1), QByteArray("\x77"));
    if (file != QLatin1String("ram-external.bin"))
        QCOMPARE(ReadFile(dir.filePath("ram-external.bin")).left(2), QByteArray("\x33\x44"));
}

void TestTransportFactory::romIsReadButNeverWritten()
{
    QTemporaryDir base;
    const QString strRom = QDir(base.path()).filePath("rom.bin");
    QByteArray rom(0x20000, '\0');
    // The bytes start 1, 14, 27 and wrap at 256, so i = 20 gives 261 - 256 = 5. Since 13 is odd,
    // the pattern repeats only after 256 bytes, and a read shifted by less than that would not
    // match.
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = char(i * 13 + 1);
    QVERIFY(WriteFile(strRom, rom));
    // The time is compared as well as the content: writing the same bytes back would leave the
    // content equal but move the time.
    const QDateTime modified = QFileInfo(strRom).lastModified();

    const STransportSetup setup = CreateTransport(Simulated(base.path()));
    QVERIFY(setup.simProblems.isEmpty());
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    std::vector<unsigned char> buffer(0x20000);
    controller.ReadMemory(0x80000, buffer.data(), 0x20000);
    QVERIFY(std::equal(buffer.begin(), buffer.end(), reinterpret_cast<const unsigned char*>(rom.constData())));
    controller.Close();

    // Even a ROM changed behind the adapter's back stays on the drive.
    SimBusOf(setup)->Adapter()->SetDriveBytes(0x80000, {0xEE, 0xEE});
    // By now the simulated ROM starts with EE EE and the file with 01 0E, so a save that included
    // the ROM would change the file. Leaving it out still counts as success.
    QVERIFY(SaveSimulatorState(setup));
    QCOMPARE(ReadFile(strRom), rom);
    QCOMPARE(QFileInfo(strRom).lastModified(), modified);
}

// Both ways to meet a link at save time: in place of a file that was loaded, and at a name that
// was free when the simulator started.
void TestTransportFactory::linkPlantedAfterLoadIsNotFollowed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existedAtLoad");
    QTest::newRow("ram-internal.bin replaced by a link") << "ram-internal.bin" << true;
    QTest::newRow("ram-external.bin new, as a link") << "ram-external.bin" << false;
    QTest::newRow("adapter-flash.bin replaced by a link") << "adapter-flash.bin" << true;
}

// A memory file that becomes a link while the simulator runs is not saved, and the file it
// points to keeps every byte; the other files are saved. The folder is reached through a
// link of its own, as a user may name it.
void TestTransportFactory::linkPlantedAfterLoadIsNotFollowed()
{
    QFETCH(QString, file);
    QFETCH(bool, existedAtLoad);
    QTemporaryDir base;
    const QDir real(base.filePath("real"));
    QVERIFY(QDir(base.path()).mkdir("real"));
    const QString strLinkedDir = base.filePath("sim");
    // A link to the folder is accepted. The rule against links covers the memory files inside it,
    // not the way to the folder.
    QVERIFY(QFile::link(real.path(), strLinkedDir));
    const QString strPath = real.filePath(file);
    if (existedAtLoad) {
        // The exact window size, or the file would be refused at load and simProblems would not be
        // empty.
        const int nSize = file == "ram-external.bin" ? 0x40000 : 0x8000;
        QVERIFY(WriteFile(strPath, QByteArray(nSize, char(0x11))));
    }
    const QString strVictim = base.filePath("victim.bin");
    const QByteArray victim("a file of the user's, never to be written");
    QVERIFY(WriteFile(strVictim, victim));

    const STransportSetup setup = CreateTransport(Simulated(strLinkedDir));
    QVERIFY(setup.simProblems.isEmpty());
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    controller.WriteMemory(0x8000, 0x77, 1);
    controller.WriteMemory(0x400000, 0x66, 1);
    controller.Close();
    // The swap comes after the load and before the save, so checking for links at load cannot
    // catch it. The result is ignored because the row with a new file has nothing to remove.
    QFile::remove(strPath);
    QVERIFY(QFile::link(strVictim, strPath));

    QStringList problems;
    // Unlike a file refused at load, one that cannot be saved makes the whole call return false,
    // although the other files are written.
    QVERIFY(!SaveSimulatorState(setup, &problems));

    // The path is given through the folder name the user chose, not through the real folder behind
    // it.
    QCOMPARE(problems, QStringList{QDir::toNativeSeparators(QDir(strLinkedDir).filePath(file))
                                   + " is a symbolic link; the simulated memory was not saved there"});
    QCOMPARE(ReadFile(strVictim), victim);
    // The link is left in place too, neither removed nor replaced by a regular file.
    QCOMPARE(QFileInfo(strPath).symLinkTarget(), strVictim);
    // The others went into the folder the link names, and no temporary file stayed behind.
    QStringList expected{"adapter-flash.bin", "ram-external.bin", "ram-internal.bin"};
    // entryList() sorts by name, so the expected names stand in alphabetical order. The planted
    // link is listed under its own name, which makes three entries in every row.
    QCOMPARE(real.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), expected);
    if (file != "ram-internal.bin")
        QCOMPARE(ReadFile(real.filePath("ram-internal.bin")).left(1), QByteArray("\x77"));
    if (file != "ram-external.bin")
        QCOMPARE(ReadFile(real.filePath("ram-external.bin")).left(1), QByteArray("\x66"));
}

void TestTransportFactory::faultsStrikeAtTheirTransfer_data()
{
    // Two preamble-like writes (OUT 1, 2), then a read: its command OUT 3, its data IN 4.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<uint>("failingTransfer");  // 0: all goes through

    QTest::newRow("none") << "" << 0u;
    QTest::newRow("fail@1") << "fail@1" << 1u;
    QTest::newRow("timeout@2") << "timeout@2" << 2u;
    QTest::newRow("fail@3") << "fail@3" << 3u;
    QTest::newRow("short-read@4") << "short-read@4" << 4u;
    QTest::newRow("unplug@4") << "unplug@4" << 4u;
    // A short read means something on an IN transfer alone. Transfer 3 is the OUT that carries the
    // command, so the fault passes without effect.
    QTest::newRow("short-read on an OUT transfer") << "short-read@3" << 0u;
    // The run makes four transfers, so the fifth never comes.
    QTest::newRow("past the run") << "fail@5" << 0u;
    // The transfer number decides, not the place in the list: the run stops at 2 and does not
    // reach the fault at 4.
    QTest::newRow("the first of two") << "timeout@4,fail@2" << 2u;
}

void TestTransportFactory::faultsStrikeAtTheirTransfer()
{
    QFETCH(QString, spec);
    QFETCH(uint, failingTransfer);
    STransportOptions options = Simulated();
    QString strError;
    QVERIFY(SetSimFaultsOption(options, spec, strError));
    const STransportSetup setup = CreateTransport(options);

    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    // Stays 0 when nothing throws, which the table uses for the same case. Transfers count from 1,
    // so the two cannot be confused.
    std::uint32_t nFailedAt = 0;
    // Filled beforehand, so that the last comparison rests on bytes the read delivered.
    std::vector<unsigned char> buffer(16, 0xAA);
    try {
        controller.WriteMemory(0x82BE, 0x41, 1);
        controller.WriteMemory(0x82B6, 0x41, 1);
        controller.ReadMemory(0x80000, buffer.data(), 16);
    } catch (const CUsbException&) {
        // The count at the moment of the exception is the number of the transfer that failed,
        // which also shows that none followed it: with fail@3 the command fails and the data
        // transfer 4 is not made.
        nFailedAt = SimBusOf(setup)->TransferCount();
    }
    QCOMPARE(nFailedAt, failingTransfer);
    // A failed transfer leaves the controller latched; a run without one does not.
    QCOMPARE(controller.IsLatched(), failingTransfer != 0);
    if (failingTransfer == 0)
        QVERIFY(buffer == SimBusOf(setup)->Adapter()->DriveBytes(0x80000, 16));
}

void TestTransportFactory::traceWrapsTheSimulatedAdapter()
{
    QTemporaryDir base;
    const QString strTrace = base.filePath("wire.txt");
    const STransportSetup setup = CreateTransport(Simulated({}, strTrace));
    QVERIFY(!setup.bTraceFailed);
    // The controller now talks to the tracer, so the bus has to be reached through pSimBus. That
    // is why SimBusOf() casts that pointer and not pTransport.
    QVERIFY(dynamic_cast<CTraceTransport*>(setup.pTransport.get()) != nullptr);
    QVERIFY(setup.pSimBus != nullptr);
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    QFile file(strTrace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The controller is still open here, so the line must have reached the file already and cannot
    // be waiting for a close.
    QVERIFY(file.readLine().startsWith("open 0 00000000"));
}

void TestTransportFactory::unopenableTraceWarnsAndRunsUntraced()
{
    // What the GUI gets for a PALOMIR_TRACE it cannot open: a warning naming the file, and
    // the adapter still works. The CLI refuses to run on bTraceFailed.
    QTemporaryDir base;
    // The folder "missing" is not there and is not created for the trace, so the file cannot be
    // opened.
    const QString strTrace = base.filePath("missing/wire.txt");
    // Has to be announced before CreateTransport() runs. Qt Test then swallows the warning, and
    // fails the test if it does not come.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Cannot open the trace file ") + strTrace));
    const STransportSetup setup = CreateTransport(Simulated({}, strTrace));
    QVERIFY(setup.bTraceFailed);
    CUsbController controller(setup.pTransport, setup.nQueueDepth);
    controller.Open();
    unsigned char byte = 0;
    controller.ReadMemory(0x80123, &byte, 1);
    QCOMPARE(byte, CSimAdapter::InitialRomByte(0x80123));
    QVERIFY(!QFile::exists(strTrace));
}

QTEST_GUILESS_MAIN(TestTransportFactory)
#include "tst_TransportFactory.moc"
