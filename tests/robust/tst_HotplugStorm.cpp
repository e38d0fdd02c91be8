// A thousand seeded arrivals and removals of the adapter and of another device reach the real
// main frame through the simulated bus's hotplug monitor, while write scripts run one after
// another and the views repaint. Nothing may crash or hang, and the frame must end in the
// state of the last event with its commands enabled again.

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MorvelApp.h"
#include "app/StatusLed.h"
#include "res/Menus.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/HexViewBase.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <random>
#include <thread>

namespace {

constexpr int kEvents = 1000;
constexpr std::uint32_t kSeed = 0x5EED1234;

enum class EEvent
{
    PlugAdapter,
    UnplugAdapter,
    PlugOther,
    UnplugOther,
};

void Apply(CSimBus& bus, EEvent event)
{
    switch (event) {
    case EEvent::PlugAdapter: bus.PlugAdapter(); break;
    case EEvent::UnplugAdapter: bus.UnplugAdapter(); break;
    case EEvent::PlugOther: bus.PlugOtherDevice(); break;
    case EEvent::UnplugOther: bus.UnplugOtherDevice(); break;
    }
}

bool CommandsEnabled(const CMainFrame* pFrame)
{
    for (int nId : {ID_DRIVE_DOWNLOAD, ID_DRIVE_UPLOAD, ID_DRIVE_WRITE_SCRIPT, ID_USB_FIRMWARE, ID_USB_RECONNECT}) {
        const auto actions = pFrame->Actions(nId);
        for (const QAction* pAction : actions) {
            if (!pAction->isEnabled())
                return false;
        }
    }
    return true;
}

void RepaintViews(const CMainFrame* pFrame)
{
    const auto windows = pFrame->MdiArea()->subWindowList();
    for (QMdiSubWindow* pWindow : windows) {
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow)) {
            if (CHexViewBase* pView = pChild->View())
                pView->Invalidate();
        }
    }
}

} // namespace

class TestHotplugStorm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void stormDuringScriptsAndRepaints();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<CSimBus> m_pBus;
    SharedControllerPtr m_pLink;
    std::unique_ptr<CMorvelApp> m_pApp;
};

void TestHotplugStorm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
}

void TestHotplugStorm::cleanup()
{
    m_pApp.reset();
    // The frame released its link as it went.
    QVERIFY(!m_pLink || !m_pLink->Get());
    m_pLink.reset();
    m_pBus.reset();
}

void TestHotplugStorm::stormDuringScriptsAndRepaints()
{
    // The other device comes first, so every connect probes past it.
    m_pBus = std::make_shared<CSimBus>();
    m_pBus->AddOtherDevice();
    const auto pAdapter = m_pBus->AddAdapter();
    m_pBus->SetLinkDelay(20);

    const QString strScript = m_dir.filePath("long.txt");
    {
        QFile file(strScript);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 2000; ++i)
            file.write(QByteArray("0x") + QByteArray::number(0x8000 + i, 16) + " 0x5A\n");
    }

    STransportSetup setup;
    setup.bSimulated = true;
    setup.pSimBus = m_pBus;
    setup.pTransport = m_pBus;
    m_pApp = std::make_unique<CMorvelApp>();
    QVERIFY(m_pApp->InitInstance(setup));
    CMainFrame* pFrame = m_pApp->MainFrame();
    m_pLink = pFrame->Link().Controllers();
    QVERIFY(QTest::qWaitForWindowExposed(pFrame));
    QVERIFY(pFrame->StatusLed()->IsConnected());
    pFrame->SetScriptFileChooser([&](QWidget*, const SFileQuestion&) { return strScript; });

    std::mt19937 rng(kSeed);
    std::uniform_int_distribution<int> pick(0, 3);
    std::vector<EEvent> events;
    for (int i = 0; i < kEvents - 1; ++i)
        events.push_back(static_cast<EEvent>(pick(rng)));
    const EEvent last = pick(rng) % 2 == 0 ? EEvent::PlugAdapter : EEvent::UnplugAdapter;

    // The storm runs on a thread of its own, as a hotplug event thread would, one event per
    // turn of the user-interface loop so that the two keep interleaving.
    std::atomic<int> nTurns{0};
    std::atomic<int> nFired{0};
    std::atomic<bool> bAbort{false};
    std::thread storm([&] {
        for (const EEvent event : events) {
            const int nTurn = nTurns.load();
            Apply(*m_pBus, event);
            nFired.fetch_add(1);
            while (nTurns.load() == nTurn && !bAbort.load())
                std::this_thread::yield();
        }
    });

    int nRuns = 0;
    QDeadlineTimer deadline(45000);
    while (nFired.load() < kEvents - 1 && !deadline.hasExpired()) {
        if (!pFrame->IsScriptRunning()) {
            pFrame->Actions(ID_DRIVE_WRITE_SCRIPT).front()->trigger();
            ++nRuns;
        }
        RepaintViews(pFrame);
        QCoreApplication::processEvents();
        nTurns.fetch_add(1);
    }
    bAbort = true;
    storm.join();
    QVERIFY2(!deadline.hasExpired(), "the storm did not get through in time");
    QVERIFY(nRuns > 1);

    QTRY_VERIFY_WITH_TIMEOUT(!pFrame->IsScriptRunning(), 30000);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(pFrame);

    Apply(*m_pBus, last);
    const bool bConnected = last == EEvent::PlugAdapter;
    QTRY_COMPARE(pFrame->StatusLed()->IsConnected(), bConnected);
    RepaintViews(pFrame);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(pFrame);
    QCOMPARE(pFrame->StatusLed()->IsConnected(), bConnected);
    QVERIFY(m_pLink->Get());
    QCOMPARE(m_pLink->Get()->IsOpen(), bConnected);
    QVERIFY(CommandsEnabled(pFrame));

    // The link still works when the adapter is there: one more run writes the drive.
    if (bConnected) {
        pAdapter->SetDriveBytes(0x8000, std::vector<std::uint8_t>(2000, 0));
        pFrame->Actions(ID_DRIVE_WRITE_SCRIPT).front()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!pFrame->IsScriptRunning(), 30000);
        // Every view repaints after the run, and the access preamble of its read writes 0x41
        // to the two preamble addresses inside this range.
        std::vector<std::uint8_t> expected(2000, 0x5A);
        expected[0x82B6 - 0x8000] = 0x41;
        expected[0x82BE - 0x8000] = 0x41;
        QTRY_COMPARE(pAdapter->DriveBytes(0x8000, 2000), expected);
        QVERIFY(pFrame->StatusLed()->IsConnected());
    }
    QVERIFY(pFrame->close());
}

QTEST_MAIN(TestHotplugStorm)
#include "tst_HotplugStorm.moc"
