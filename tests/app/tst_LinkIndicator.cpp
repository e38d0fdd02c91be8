// The connection LED after reports that were on their way while the frame connected anew:
// a removal or a worker's failure posted before the cable went back in (or before Reconnect)
// must not show "Disconnected" over the link connected since.

#include "app/MainFrame.h"
#include "drive/ReportRelay.h"
#include "app/MorvelApp.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "platform/StatusCodes.h"
#include "res/Menus.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QAction>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

class TestLinkIndicator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reportsOvertakenByAConnect_data();
    void reportsOvertakenByAConnect();

private:
    QTemporaryDir m_config;
    std::shared_ptr<CSimBus> m_pBus;
    std::unique_ptr<CMorvelApp> m_pApp;
};

void TestLinkIndicator::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestLinkIndicator::cleanup()
{
    m_pApp.reset();
    m_pBus.reset();
}

void TestLinkIndicator::reportsOvertakenByAConnect_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("error");
    // The removal is queued, the arrival right behind it: the frame handles the removal (and
    // reports to the LED) only after the arrival was queued.
    QTest::newRow("cable out and back in") << "unplug plug" << true << "";
    QTest::newRow("worker failed, then Reconnect") << "fail reconnect" << true << " Usb error";
    QTest::newRow("Reconnect, then the new link failed") << "reconnect fail" << false << " Usb error";
    QTest::newRow("cable out") << "unplug" << false << "";
    // A worker found its link still installed, then Reconnect replaced it before the worker
    // reported: the disconnection arrives after the new link opened.
    QTest::newRow("failure posted across a Reconnect") << "reconnect stale" << true << " Usb error";
}

void TestLinkIndicator::reportsOvertakenByAConnect()
{
    QFETCH(QString, events);
    QFETCH(bool, connected);
    QFETCH(QString, error);
    m_pBus = std::make_shared<CSimBus>();
    m_pBus->AddAdapter();
    STransportSetup setup;
    setup.bSimulated = true;
    setup.pSimBus = m_pBus;
    m_pApp = std::make_unique<CMorvelApp>();
    QVERIFY(m_pApp->InitInstance(setup));
    CMainFrame* pFrame = m_pApp->MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(pFrame));
    QCoreApplication::sendPostedEvents(pFrame);
    QVERIFY(pFrame->StatusLed()->IsConnected());

    // Nothing is delivered between the events, as when they come faster than the frame's turn.
    for (const QString& event : events.split(QLatin1Char(' '))) {
        if (event == QLatin1String("unplug"))
            m_pBus->UnplugAdapter();
        else if (event == QLatin1String("plug"))
            m_pBus->PlugAdapter();
        else if (event == QLatin1String("reconnect"))
            pFrame->Actions(ID_USB_RECONNECT).front()->trigger();
        else if (event == QLatin1String("fail"))  // what a worker does when its link fails
            ReportUsbFailure(pFrame->Link().Current().get(), pFrame->Link().Controllers().get(),
                             pFrame->Reports().get());
        else if (event == QLatin1String("stale")) {  // the tail of a failure on the old link
            pFrame->Reports()->Error(STATUS_USB_ERROR);
            pFrame->Reports()->Disconnected();
        }
    }
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(pFrame);

    QCOMPARE(pFrame->Link().Current()->IsOpen(), connected);
    QCOMPARE(pFrame->StatusLed()->IsConnected(), connected);
    QCOMPARE(pFrame->StatusError()->Text(), error);
}

QTEST_MAIN(TestLinkIndicator)
#include "tst_LinkIndicator.moc"
