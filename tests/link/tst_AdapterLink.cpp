// The link's owner on the simulated adapter: connecting with and without a report, the
// adapter's arrival and removal, and the release that closes before it saves.

#include "link/AdapterLink.h"
#include "platform/RegisteredMessages.h"
#include "platform/StatusCodes.h"
#include "sim/SimBus.h"
#include "tests/link/SimBusOf.h"
#include "tests/usb/PostedMessageLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

STransportSetup Simulated(const QString& strDir = {})
{
    STransportOptions options;
    options.bSimulate = true;
    options.strSimDir = strDir;
    return InstallTransport(options);
}

QVector<SPostedMessage> Delivered(CPostedMessageLog& log)
{
    QCoreApplication::sendPostedEvents(&log, CPostedMessageEvent::EventType());
    return std::exchange(log.m_messages, {});
}

// Functions, not constants: the registered message numbers are set during static start-up.
SPostedMessage UsbError() { return {UWM_SET_ERROR, STATUS_USB_ERROR, 0}; }
SPostedMessage Disconnected() { return {UWM_SET_DISCONNECTED, 0, 0}; }

} // namespace

class TestAdapterLink : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { g_pUsbController.Reset(); }

    void connectReportsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QVector<SPostedMessage>>("expected");
        QTest::newRow("present, silent") << true << false << QVector<SPostedMessage>{};
        QTest::newRow("present, reported") << true << true << QVector<SPostedMessage>{};
        QTest::newRow("absent, silent") << false << false << QVector<SPostedMessage>{};
        QTest::newRow("absent, reported") << false << true << QVector<SPostedMessage>{UsbError(), Disconnected()};
    }

    void connectReportsOnlyWhenAsked()
    {
        QFETCH(bool, present);
        QFETCH(bool, reported);
        QFETCH(QVector<SPostedMessage>, expected);
        CAdapterLink link(Simulated());
        if (!present)
            SimBusOf(link.Setup())->UnplugAdapter();
        CPostedMessageLog log;
        const UsbControllerPtr pController = link.Connect(
            reported ? CAdapterLink::EFailure::Reported : CAdapterLink::EFailure::Silent, log.Handle());
        QCOMPARE(pController != nullptr, present);
        // Installed either way, so that a later command fails on a closed link, not on none.
        const UsbControllerPtr pInstalled = g_pUsbController.Get();
        QVERIFY(pInstalled != nullptr);
        QCOMPARE(pInstalled->IsOpen(), present);
        QCOMPARE(Delivered(log), expected);
    }

    void reconnectClosesTheOldControllerAfterInstallingTheNew()
    {
        CAdapterLink link(Simulated());
        const UsbControllerPtr pFirst = link.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pFirst && pFirst->IsOpen());
        const UsbControllerPtr pSecond = link.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pSecond && pSecond->IsOpen());
        QVERIFY(!pFirst->IsOpen());
        QCOMPARE(g_pUsbController.Get(), pSecond);
    }

    void deviceChanges_data()
    {
        QTest::addColumn<quint64>("event");
        QTest::addColumn<quint64>("deviceType");
        QTest::addColumn<bool>("adapterPresent");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QVector<SPostedMessage>>("expected");
        using E = CAdapterLink::EDeviceChange;
        const quint64 nInterface = DBT_DEVTYP_DEVICEINTERFACE;
        QTest::newRow("arrival") << quint64(DBT_DEVICEARRIVAL) << nInterface << true << int(E::Connected) << true
                                 << QVector<SPostedMessage>{};
        QTest::newRow("arrival that cannot open") << quint64(DBT_DEVICEARRIVAL) << nInterface << false
                                                  << int(E::ConnectFailed) << false
                                                  << QVector<SPostedMessage>{UsbError(), Disconnected()};
        QTest::newRow("removal") << quint64(DBT_DEVICEREMOVECOMPLETE) << nInterface << true << int(E::Removed)
                                 << false << QVector<SPostedMessage>{Disconnected()};
        QTest::newRow("another device type") << quint64(DBT_DEVICEARRIVAL) << quint64(3) << true << int(E::Ignored)
                                             << true << QVector<SPostedMessage>{};
        QTest::newRow("another event") << quint64(0x0007) << nInterface << true << int(E::Ignored) << true
                                       << QVector<SPostedMessage>{};
    }

    void deviceChanges()
    {
        QFETCH(quint64, event);
        QFETCH(quint64, deviceType);
        QFETCH(bool, adapterPresent);
        QFETCH(int, result);
        QFETCH(bool, openAfter);
        QFETCH(QVector<SPostedMessage>, expected);
        CAdapterLink link(Simulated());
        QVERIFY(link.Connect(CAdapterLink::EFailure::Silent));
        if (!adapterPresent)
            SimBusOf(link.Setup())->UnplugAdapter();
        CPostedMessageLog log;
        QCOMPARE(int(link.OnDeviceChange(event, deviceType, log.Handle())), result);
        QCOMPARE(g_pUsbController.Get()->IsOpen(), openAfter);
        QCOMPARE(Delivered(log), expected);
    }

    void releaseClosesThenSavesOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CAdapterLink link(Simulated(dir.path()));
        CPostedMessageLog log;
        QVERIFY(link.StartHotplug(log.Handle()));
        const UsbControllerPtr pController = link.Connect(CAdapterLink::EFailure::Silent);
        QVERIFY(pController);
        pController->WriteMemory(0x8000, 0x5A, 1);
        const QString strRam = QDir(dir.path()).filePath("ram-internal.bin");
        QVERIFY(!QFileInfo::exists(strRam));

        QVERIFY(link.Release());
        QVERIFY(!pController->IsOpen());
        QVERIFY(g_pUsbController.Get() == nullptr);
        QFile file(strRam);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(quint8(file.readAll().at(0)), quint8(0x5A));
        file.close();

        // Released once: no second save over a file changed since, and no more hotplug posts.
        QVERIFY(QFile::remove(strRam));
        QVERIFY(link.Release());
        QVERIFY(!QFileInfo::exists(strRam));
        SimBusOf(link.Setup())->UnplugAdapter();
        QVERIFY(Delivered(log).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAdapterLink)
#include "tst_AdapterLink.moc"
