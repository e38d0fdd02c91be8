// Choosing the back end from the environment, and the simulator folder's round trip.

#include "sim/SimBus.h"
#include "sim/SimHotplugMonitor.h"
#include "usb/LibusbHotplugMonitor.h"
#include "usb/LibusbTransport.h"
#include "usb/TraceTransport.h"
#include "usb/TransportFactory.h"
#include "usb/UsbController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// InstallTransport sets the transport that UsbTransport returns and that a controller built
// without arguments uses. It stays in place between tests, so each test that needs one installs
// its own first.
class TestTransportFactory : public QObject
{
    Q_OBJECT

private slots:
    void optionsFromEnvironment_data();
    void optionsFromEnvironment();
    void libusbUnlessSimulationIsAsked();
    void simulatorFolderIsCreatedLoadedAndSaved();
    void unreadableFolderIsNeverOverwritten();
    void traceWrapsTheSimulatedAdapter();
    void unopenableTraceWarnsAndRunsUntraced();
};

void TestTransportFactory::optionsFromEnvironment_data()
{
    // An unset variable and an empty one are separate cases, and an empty string in the sim column
    // cannot tell them apart; simSet does.
    QTest::addColumn<bool>("simSet");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("simDir");
    QTest::newRow("unset") << false << "" << "" << false << "";
    QTest::newRow("empty") << true << "" << "" << false << "";
    // The value 1 asks for the built-in contents and is not taken as a folder name, so simDir
    // stays empty. Other text, as in the next row, is the folder's path, spaces included.
    QTest::newRow("built-in") << true << "1" << "" << true << "";
    QTest::newRow("folder") << true << "/tmp/sim state" << "" << true << "/tmp/sim state";
    QTest::newRow("trace") << false << "" << "/tmp/wire.txt" << false << "";
}

void TestTransportFactory::optionsFromEnvironment()
{
    QFETCH(bool, simSet);
    QFETCH(QString, sim);
    QFETCH(QString, trace);
    QFETCH(bool, simulate);
    QFETCH(QString, simDir);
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
    // The environment belongs to the whole process, so both variables are cleared again for the
    // tests that follow.
    qunsetenv("PALOMIR_SIMULATOR");
    qunsetenv("PALOMIR_TRACE");
}

void TestTransportFactory::libusbUnlessSimulationIsAsked()
{
    STransportSetup setup = InstallTransport(STransportOptions{});
    QVERIFY(!setup.bSimulated);
    QVERIFY(dynamic_cast<CLibusbTransport*>(UsbTransport().get()) != nullptr);
    QVERIFY(dynamic_cast<CLibusbHotplugMonitor*>(CreateHotplugMonitor(setup).get()) != nullptr);
    // With no simulator there is nothing to save, and that counts as success. Callers can save
    // without asking which back end runs.
    QVERIFY(SaveSimulatorState(setup));

    setup = InstallTransport(STransportOptions{true, {}, {}});
    QVERIFY(setup.bSimulated);
    // Without a trace path the installed transport is the simulated bus itself, with no wrapper
    // around it.
    QCOMPARE(UsbTransport(), std::static_pointer_cast<IUsbTransport>(setup.pSimBus));
    QVERIFY(dynamic_cast<CSimHotplugMonitor*>(CreateHotplugMonitor(setup).get()) != nullptr);
    // Built-in contents: the ROM pattern, and nothing to save.
    CUsbController controller;
    controller.Open();
    QCOMPARE(controller.Instance(), 0u);
    unsigned char byte = 0;
    controller.ReadMemory(0x80123, &byte, 1);
    QCOMPARE(byte, CSimAdapter::InitialRomByte(0x80123));
    QVERIFY(SaveSimulatorState(setup));
}

void TestTransportFactory::simulatorFolderIsCreatedLoadedAndSaved()
{
    QTemporaryDir base;
    // Neither "state" nor "run" exists yet, so the whole path has to be created.
    const QString strDir = base.filePath("state/run");
    {
        const STransportSetup setup = InstallTransport(STransportOptions{true, strDir, {}});
        QVERIFY(QFileInfo(strDir).isDir());
        QCOMPARE(setup.strSimDir, strDir);
        CUsbController controller;
        controller.Open();
        controller.WriteMemory(0x8001, 0x5A, 1);
        // The write reaches the folder through this call, made while setup still holds the
        // simulated bus.
        QVERIFY(SaveSimulatorState(setup));
    }
    QFile ram(QDir(strDir).filePath("ram-internal.bin"));
    QVERIFY(ram.open(QIODevice::ReadOnly));
    // The file starts at address 0x8000, so the write to 0x8001 is its second byte and the
    // untouched first byte is 0. The explicit length 2 is needed because the literal begins with a
    // NUL.
    QCOMPARE(ram.readAll().mid(0, 2), QByteArray("\x00\x5A", 2));

    // The next run sees the write.
    const STransportSetup setup = InstallTransport(STransportOptions{true, strDir, {}});
    CUsbController controller;
    controller.Open();
    unsigned char byte = 0;
    controller.ReadMemory(0x8001, &byte, 1);
    QCOMPARE(byte, static_cast<unsigned char>(0x5A));
}

void TestTransportFactory::unreadableFolderIsNeverOverwritten()
{
    QTemporaryDir base;
    const QString strDir = base.path();
    QVERIFY(QDir(strDir).mkdir("rom.bin"));  // cannot be read as a file
    // The load fails on rom.bin, yet a simulator is still installed. The folder's name is dropped
    // from the setup, which is what keeps a later save away from its contents.
    const STransportSetup setup = InstallTransport(STransportOptions{true, strDir, {}});
    QVERIFY(setup.bSimulated);
    QVERIFY(setup.strSimDir.isEmpty());
    CUsbController controller;
    controller.Open();
    controller.WriteMemory(0x8001, 0x5A, 1);
    // Reports success because no folder is left to save to. The two checks below show that the
    // write stayed in memory: rom.bin is still a directory and no RAM file appeared.
    QVERIFY(SaveSimulatorState(setup));
    QVERIFY(QFileInfo(QDir(strDir).filePath("rom.bin")).isDir());
    QVERIFY(!QFile::exists(QDir(strDir).filePath("ram-internal.bin")));
}

void TestTransportFactory::traceWrapsTheSimulatedAdapter()
{
    QTemporaryDir base;
    const QString strTrace = base.filePath("wire.txt");
    const STransportSetup setup = InstallTransport(STransportOptions{true, {}, strTrace});
    QVERIFY(!setup.bTraceFailed);
    QVERIFY(dynamic_cast<CTraceTransport*>(UsbTransport().get()) != nullptr);
    // The bus stays reachable through the setup although UsbTransport now returns the wrapper
    // around it.
    QVERIFY(setup.pSimBus != nullptr);
    CUsbController controller;
    controller.Open();
    // Read while the controller is still open, so the lines must reach the file as they are
    // written and not at the close.
    QFile file(strTrace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readLine().startsWith("open 0 00000000"));
}

void TestTransportFactory::unopenableTraceWarnsAndRunsUntraced()
{
    // What the GUI gets for a PALOMIR_TRACE it cannot open: a warning naming the file, and
    // the adapter still works. The CLI refuses to run on bTraceFailed.
    QTemporaryDir base;
    // The folder "missing" is not created, so opening the file for writing fails.
    const QString strTrace = base.filePath("missing/wire.txt");
    // Must come before InstallTransport, which prints the warning. Qt Test fails the test if the
    // announced message does not appear, so this also checks its text.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Cannot open the trace file ") + strTrace));
    const STransportSetup setup = InstallTransport(STransportOptions{true, {}, strTrace});
    QVERIFY(setup.bTraceFailed);
    CUsbController controller;
    controller.Open();
    unsigned char byte = 0;
    controller.ReadMemory(0x80123, &byte, 1);
    QCOMPARE(byte, CSimAdapter::InitialRomByte(0x80123));
    QVERIFY(!QFile::exists(strTrace));
}

QTEST_GUILESS_MAIN(TestTransportFactory)
#include "tst_TransportFactory.moc"
