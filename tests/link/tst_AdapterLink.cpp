// The link's owner on the simulated adapter: connecting with and without a report, the
// adapter's arrival and removal, and the release that closes before it saves.

#include "link/AdapterLink.h"
#include "platform/StatusCodes.h"
#include "sim/SimBus.h"
#include "tests/link/SimBusOf.h"
#include "tests/usb/LinkTestLogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Puts CAdapterLink through connecting, device changes, release and use beside a second link, all
// on simulated adapters. After a step the tests look at what the call returned, whether the
// controller is open, and which reports reached the log. Simulated() builds the set-up, and
// SimBusOf() on the link's own set-up reaches the bus that link uses, so that a test can pull the
// adapter out from under it. Every test function makes its own links, so no connection carries
// over from one test or row to the next.
Q_DECLARE_METATYPE(EHotplugEvent)

namespace {

// With no folder the simulator starts from its built-in contents; with one it also has memory
// files to load and to save on release.
STransportSetup Simulated(const QString& strDir = {})
{
    STransportOptions options;
    options.bSimulate = true;
    options.strSimDir = strDir;
    return CreateTransport(options);
}

} // namespace

class TestAdapterLink : public QObject
{
    Q_OBJECT

private slots:
    void connectReportsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QVector<SLinkReport>>("expected");
        QTest::newRow("present, silent") << true << false << QVector<SLinkReport>{};
        // A successful connect stays silent even when reporting is asked for: the choice concerns
        // failures alone.
        QTest::newRow("present, reported") << true << true << QVector<SLinkReport>{};
        QTest::newRow("absent, silent") << false << false << QVector<SLinkReport>{};
        // The order counts, since the vectors are compared element by element: first the error,
        // then the disconnected state.
        QTest::newRow("absent, reported") << false << true << QVector<SLinkReport>{UsbErrorReport(), DisconnectedReport()};
    }

    void connectReportsOnlyWhenAsked()
    {
        QFETCH(bool, present);
        QFETCH(bool, reported);
        QFETCH(QVector<SLinkReport>, expected);
        CAdapterLink link(Simulated());
        // This has to come before Connect(), so that opening finds no adapter on the bus.
        if (!present)
            SimBusOf(link.Setup())->UnplugAdapter();
        CLinkReportLog log;
        const UsbControllerPtr pController =
            link.Connect(reported ? CAdapterLink::EFailure::Reported : CAdapterLink::EFailure::Silent, &log);
        QCOMPARE(pController != nullptr, present);
        // Installed either way, so that a later command fails on a closed link, not on none.
        const UsbControllerPtr pInstalled = link.Current();
        QVERIFY(pInstalled != nullptr);
        QCOMPARE(pInstalled->IsOpen(), present);
        QCOMPARE(log.Take(), expected);
    }

    void reconnectClosesTheOldControllerAfterInstallingTheNew()
    {
        CAdapterLink link(Simulated());
        const UsbControllerPtr pFirst = link.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pFirst && pFirst->IsOpen());
        const UsbControllerPtr pSecond = link.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pSecond && pSecond->IsOpen());
        // Holding pFirst keeps the replaced controller alive, so that its closed state can still
        // be read here.
        QVERIFY(!pFirst->IsOpen());
        QCOMPARE(link.Current(), pSecond);
    }

    void deviceChanges_data()
    {
        QTest::addColumn<EHotplugEvent>("event");
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<bool>("adapterPresent");
        // The enum travels as an int, which needs no metatype declaration; the rows and the
        // comparison both cast.
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QVector<SLinkReport>>("expected");
        using E = CAdapterLink::EDeviceChange;
        const EHotplugEvent arrived = EHotplugEvent::Arrived;
        const EHotplugEvent removed = EHotplugEvent::Removed;
        QTest::newRow("arrival") << arrived << true << true << int(E::Connected) << true
                                 << QVector<SLinkReport>{ConnectedReport()};
        // The event announces the adapter, but the bus no longer has it. The link was open before
        // the event and ends up closed, with the same two reports as a failed connect.
        QTest::newRow("arrival that cannot open") << arrived << true << false << int(E::ConnectFailed) << false
                                                  << QVector<SLinkReport>{UsbErrorReport(), DisconnectedReport()};
        QTest::newRow("removal") << removed << true << true << int(E::Removed) << false
                                 << QVector<SLinkReport>{DisconnectedReport()};
        // A false adapter flag means the event concerns some other device: the open connection is
        // left as it is and nothing is reported.
        QTest::newRow("another device arrives") << arrived << false << true << int(E::Ignored) << true
                                                << QVector<SLinkReport>{};
        QTest::newRow("another device leaves") << removed << false << true << int(E::Ignored) << true
                                               << QVector<SLinkReport>{};
    }

    void deviceChanges()
    {
        QFETCH(EHotplugEvent, event);
        QFETCH(bool, adapter);
        QFETCH(bool, adapterPresent);
        QFETCH(int, result);
        QFETCH(bool, openAfter);
        QFETCH(QVector<SLinkReport>, expected);
        CAdapterLink link(Simulated());
        // Each row starts from an open link, so openAfter tells whether the event closed it or
        // left it alone.
        QVERIFY(link.Connect(CAdapterLink::EFailure::Silent));
        // Unplugged after the first connect, so that it is the reopening on arrival that fails.
        if (!adapterPresent)
            SimBusOf(link.Setup())->UnplugAdapter();
        CLinkReportLog log;
        QCOMPARE(int(link.OnDeviceChange(event, adapter, &log)), result);
        QCOMPARE(link.Current()->IsOpen(), openAfter);
        QCOMPARE(log.Take(), expected);
    }

    void releaseClosesThenSavesOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CAdapterLink link(Simulated(dir.path()));
        CHotplugLog log;
        QVERIFY(link.StartHotplug(log.Callback()));
        const UsbControllerPtr pController = link.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pController);
        // 0x8000 is the first address of the internal RAM window, so this byte must turn up at
        // offset 0 of ram-internal.bin.
        pController->WriteMemory(0x8000, 0x5A, 1);
        const QString strRam = QDir(dir.path()).filePath("ram-internal.bin");
        // A write changes the simulated memory alone; the file appears when the link is released.
        QVERIFY(!QFileInfo::exists(strRam));

        QVERIFY(link.Release());
        QVERIFY(!pController->IsOpen());
        QVERIFY(link.Current() == nullptr);
        QFile file(strRam);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(quint8(file.readAll().at(0)), quint8(0x5A));
        file.close();

        // Released once: no second save over a file changed since, and no more hotplug events.
        QVERIFY(QFile::remove(strRam));
        QVERIFY(link.Release());
        QVERIFY(!QFileInfo::exists(strRam));
        // The bus outlives the release in the set-up, so it can still lose its adapter; the
        // callback given to StartHotplug() must not hear of it.
        SimBusOf(link.Setup())->UnplugAdapter();
        QCOMPARE(log.Count(), 0);
    }

    // Each link owns its slot, transport and queue depth: two in one process (two fixtures,
    // or one day two adapters) never see each other's controller.
    void twoLinksShareNothing()
    {
        CAdapterLink first(Simulated());
        STransportSetup second = Simulated();
        // Only the second link gets a depth of its own, so the two controllers must show different
        // depths below.
        second.nQueueDepth = 1;
        CAdapterLink other(second);
        const UsbControllerPtr pFirst = first.Connect(CAdapterLink::EFailure::Silent);
        const UsbControllerPtr pOther = other.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pFirst && pOther);
        QVERIFY(pFirst != pOther);
        QVERIFY(first.Controllers() != other.Controllers());
        QCOMPARE(first.Current(), pFirst);
        QCOMPARE(other.Current(), pOther);
        QCOMPARE(pFirst->QueueDepth(), USB_QUEUE_DEPTH_DEFAULT);
        QCOMPARE(pOther->QueueDepth(), 1u);

        // Each talks to its own simulated adapter.
        pFirst->WriteMemory(0x8000, 0x11, 1);
        pOther->WriteMemory(0x8000, 0x22, 1);
        std::uint8_t byFirst = 0;
        std::uint8_t byOther = 0;
        pFirst->ReadMemory(0x8000, &byFirst, 1);
        pOther->ReadMemory(0x8000, &byOther, 1);
        QCOMPARE(byFirst, std::uint8_t(0x11));
        QCOMPARE(byOther, std::uint8_t(0x22));

        // Releasing or losing one leaves the other open.
        CLinkReportLog log;
        QCOMPARE(other.OnDeviceChange(EHotplugEvent::Removed, true, &log), CAdapterLink::EDeviceChange::Removed);
        QVERIFY(!pOther->IsOpen());
        QVERIFY(pFirst->IsOpen());
        // Releasing still succeeds after the removal has already closed this link's controller.
        QVERIFY(other.Release());
        QCOMPARE(first.Current(), pFirst);
        QVERIFY(pFirst->IsOpen());
        QVERIFY(first.Release());
    }
};

QTEST_GUILESS_MAIN(TestAdapterLink)
#include "tst_AdapterLink.moc"
