#include "../drive/TransferTestSupport.h"

#include "app/AboutDlg.h"
#include "app/AppSettings.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MorvelApp.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "app/StatusProgress.h"
#include "drive/DriveWriteDlgBar.h"
#include "drive/ScriptWorker.h"
#include "platform/RegisteredMessages.h"
#include "res/DialogTemplates.h"
#include "res/Menus.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/CaretValuesDock.h"
#include "views/HexViewBase.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTimer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <QToolBar>

#include <atomic>
#include <thread>

namespace {

QStringList Titles(const CMainFrame* pFrame)
{
    QStringList titles;
    const auto windows = pFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (const QMdiSubWindow* pWindow : windows)
        titles << pWindow->windowTitle();
    return titles;
}

QStringList MenuTitles(CMainFrame* pFrame)
{
    QStringList titles;
    const auto actions = pFrame->menuBar()->actions();
    for (const QAction* pAction : actions)
        titles << pAction->text();
    return titles;
}

bool CommandEnabled(const CMainFrame* pFrame, int nId)
{
    const auto actions = pFrame->Actions(nId);
    bool bAll = !actions.isEmpty();
    for (const QAction* pAction : actions)
        bAll = bAll && pAction->isEnabled();
    return bAll;
}

void Trigger(const CMainFrame* pFrame, int nId)
{
    pFrame->Actions(nId).front()->trigger();
}

void FireTimer(QWidget* pWidget)
{
    QTimerEvent event(1);
    QCoreApplication::sendEvent(pWidget, &event);
}

bool HasRead(const std::vector<SSimCommand>& commands, std::uint32_t nLow, std::uint32_t nHigh)
{
    for (const SSimCommand& cmd : commands) {
        if (cmd.nCode == 1001 && cmd.nParam[0] >= nLow && cmd.nParam[0] < nHigh)
            return true;
    }
    return false;
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startWithoutAdapter();
    void noDeviceNotificationNoStart();
    void plugInAndPullOut();
    void otherDevicesChangeNothing();
    void reconnect();
    void postedMessagesReachTheStatusBar();
    void statusBarPanes();
    void menuSwitching_data();
    void menuSwitching();
    void fileNewAsksForTheKind();
    void newWindowOnTheActiveDocument();
    void acceleratorsDoNothing();
    void driveWriteBar();
    void everyViewRepaints_data();
    void everyViewRepaints();
    void scriptRunLocksCommandsAndClose();
    void scriptRunWritesTheDrive();
    void scriptOnAReplacedLink();
    void fileOpenAndRecentFiles();
    void closeReleasesTheLink();
    void aboutBox();
    void caretValuesBar();
    void downloadSelection();

private:
    void Start(bool bAdapterPresent);
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    void Deliver() { QCoreApplication::sendPostedEvents(Frame()); }

    QTemporaryDir m_config;
    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    std::unique_ptr<CMorvelApp> m_pApp;
    QStringList m_newTypeNames;
    int m_nNewTypeChoice = 0;
};

void TestMainFrame::initTestCase()
{
    // The recent-file list goes to a settings folder of the test's own.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestMainFrame::init()
{
    // Each case opens the window at its default place.
    OpenAppSettings().clear();
    m_pBus = std::make_shared<CSimBus>();
    m_pAdapter = m_pBus->AddAdapter();
    SetUsbTransport(m_pBus);
    m_nNewTypeChoice = 0;
    m_newTypeNames.clear();
}

void TestMainFrame::cleanup()
{
    m_pApp.reset();
    QVERIFY(!g_pUsbController);
    SetUsbTransport(nullptr);
    m_pBus.reset();
}

void TestMainFrame::Start(bool bAdapterPresent)
{
    if (!bAdapterPresent)
        m_pBus->UnplugAdapter();  // nobody listens yet
    STransportSetup setup;
    setup.bSimulated = true;
    setup.pSimBus = m_pBus;
    m_pApp = std::make_unique<CMorvelApp>();
    m_pApp->SetNewTypeChooser([this](QWidget*, const QStringList& names) {
        m_newTypeNames = names;
        return m_nNewTypeChoice;
    });
    QVERIFY(m_pApp->InitInstance(setup));
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    Deliver();
}

void TestMainFrame::startWithoutAdapter()
{
    Start(false);
    QCOMPARE(Frame()->windowTitle(), QStringLiteral("Palomir [simulated adapter]"));
    QVERIFY(!Frame()->StatusLed()->IsConnected());
    QVERIFY(!Frame()->StatusError()->IsShowing());  // the first connect is silent
    QVERIFY(Frame()->StatusError()->Text().isEmpty());
    QVERIFY(g_pUsbController && !g_pUsbController.Get()->IsOpen());
    QCOMPARE(AfxGetMainWnd(), Frame()->Handle());

    QCOMPARE(Titles(Frame()), (QStringList{"ROM 1", "RAM internal 1", "RAM external 1"}));
    QVERIFY(Frame()->ActiveChild() != nullptr);
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("RAM external 1"));
    QCOMPARE(Frame()->CurrentMenuId(), int(IDR_VIEW_MENU));
    QCOMPARE(MenuTitles(Frame()), (QStringList{"&File", "&Drive", "&Usb", "&View", "&Window", "&Help"}));
    // Nothing was sent: the views do not read through a closed link.
    QVERIFY(m_pAdapter->Commands().empty());
}

void TestMainFrame::noDeviceNotificationNoStart()
{
    // A simulated setup without its bus: the hotplug registration fails.
    STransportSetup setup;
    setup.bSimulated = true;
    m_pApp = std::make_unique<CMorvelApp>();
    QVERIFY(!m_pApp->InitInstance(setup));
    QVERIFY(m_pApp->MainFrame() == nullptr);
    QCOMPARE(AfxGetMainWnd(), HWND(0));
    QVERIFY(!g_pUsbController);  // no connection was tried
}

void TestMainFrame::plugInAndPullOut()
{
    Start(false);
    m_pBus->PlugAdapter();
    QTRY_VERIFY(Frame()->StatusLed()->IsConnected());
    // The active view (external RAM) repaints and so reads its lines again.
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
    QVERIFY(!Frame()->StatusError()->IsShowing());

    const UsbControllerPtr pController = g_pUsbController.Get();
    m_pBus->UnplugAdapter();
    QTRY_VERIFY(!Frame()->StatusLed()->IsConnected());
    QVERIFY(!pController->IsOpen());
    QVERIFY(!Frame()->StatusError()->IsShowing());  // pulling out shows no status text

    m_pBus->PlugAdapter();
    QTRY_VERIFY(Frame()->StatusLed()->IsConnected());
    QVERIFY(g_pUsbController.Get() != pController);
}

void TestMainFrame::otherDevicesChangeNothing()
{
    Start(true);
    QVERIFY(Frame()->StatusLed()->IsConnected());
    const UsbControllerPtr pController = g_pUsbController.Get();

    m_pBus->AddOtherDevice();
    m_pBus->UnplugOtherDevice();
    m_pBus->PlugOtherDevice();
    // Events of another interface class, and other device events of the adapter's class.
    PostMessage(Frame()->Handle(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    PostMessage(Frame()->Handle(), WM_DEVICECHANGE, 0x0007, DBT_DEVTYP_DEVICEINTERFACE);
    PostMessage(Frame()->Handle(), WM_DEVICECHANGE, 0x8003, DBT_DEVTYP_DEVICEINTERFACE);
    Deliver();
    Deliver();

    QVERIFY(Frame()->StatusLed()->IsConnected());
    QCOMPARE(g_pUsbController.Get(), pController);
    QVERIFY(pController->IsOpen());
    QVERIFY(!Frame()->StatusError()->IsShowing());
}

void TestMainFrame::reconnect()
{
    Start(false);
    const UsbControllerPtr pFirst = g_pUsbController.Get();
    Trigger(Frame(), ID_USB_RECONNECT);
    Deliver();
    QVERIFY(Frame()->StatusError()->IsShowing());
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Usb error"));
    QVERIFY(!Frame()->StatusLed()->IsConnected());
    QVERIFY(g_pUsbController.Get() != pFirst);
    FireTimer(Frame()->StatusError());  // the 3 s are over
    QVERIFY(!Frame()->StatusError()->IsShowing());

    // With the adapter there, Reconnect replaces a working link by a new one.
    m_pBus->PlugAdapter();
    QTRY_VERIFY(Frame()->StatusLed()->IsConnected());
    const UsbControllerPtr pOld = g_pUsbController.Get();
    Trigger(Frame(), ID_USB_RECONNECT);
    Deliver();
    QVERIFY(!pOld->IsOpen());
    QVERIFY(g_pUsbController.Get()->IsOpen());
    QVERIFY(Frame()->StatusLed()->IsConnected());
    QVERIFY(!Frame()->StatusError()->IsShowing());
}

void TestMainFrame::postedMessagesReachTheStatusBar()
{
    Start(true);
    const HWND hMain = AfxGetMainWnd();
    PostMessage(hMain, UWM_SET_ERROR, 152, 0);
    PostMessage(hMain, UWM_SET_PROGRESS, 0, 0);
    for (int i = 0; i < 3; ++i)
        PostMessage(hMain, UWM_STEP_PROGRESS, 0, 0);
    Deliver();
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Invalid start address"));
    QCOMPARE(Frame()->StatusProgress()->value(), 30);

    PostMessage(hMain, UWM_SET_ERROR, 4711, 0);  // no such text: the old one stays
    PostMessage(hMain, UWM_SET_PROGRESS, 0, 0);
    PostMessage(hMain, UWM_SET_DISCONNECTED, 0, 0);
    Deliver();
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Invalid start address"));
    QCOMPARE(Frame()->StatusProgress()->value(), 0);
    QVERIFY(!Frame()->StatusLed()->IsConnected());
}

void TestMainFrame::statusBarPanes()
{
    Start(true);
    QStatusBar* pBar = Frame()->statusBar();
    QWidget* pError = Frame()->StatusError();
    QWidget* pProgress = Frame()->StatusProgress();
    QWidget* pLed = Frame()->StatusLed();
    const QFontMetrics fm(pBar->font());
    QCOMPARE(pError->width(), fm.horizontalAdvance(QStringLiteral("0123456789012345678901234567890123456789")));
    QCOMPARE(pProgress->width(), fm.horizontalAdvance(QStringLiteral("01234567890123456789")));
    QCOMPARE(pLed->width(), fm.horizontalAdvance(QStringLiteral("01234567890123")));
    for (QWidget* pControl : {pError, pProgress, pLed})
        QCOMPARE(pControl->parentWidget(), pBar);
    QCOMPARE(pError->property("ctrlId").toInt(), 59143);
    QCOMPARE(pProgress->property("ctrlId").toInt(), 59142);
    QCOMPARE(pLed->property("ctrlId").toInt(), 59144);
    QVERIFY(pError->geometry().right() < pProgress->geometry().left());
    QVERIFY(pProgress->geometry().right() < pLed->geometry().left());

    // Wider window: the message pane stretches, the three panes move right with their sizes.
    const QRect rcLed = pLed->geometry();
    Frame()->resize(Frame()->width() + 100, Frame()->height());
    QTRY_COMPARE(pLed->geometry(), rcLed.translated(100, 0));
    QCOMPARE(pError->width(), fm.horizontalAdvance(QStringLiteral("0123456789012345678901234567890123456789")));

    Trigger(Frame(), ID_VIEW_STATUS_BAR);
    for (QWidget* pControl : {pError, pProgress, pLed})
        QVERIFY(!pControl->isVisible());
    QVERIFY(!Frame()->Actions(ID_VIEW_STATUS_BAR).front()->isChecked());
    Trigger(Frame(), ID_VIEW_STATUS_BAR);
    QVERIFY(Frame()->Actions(ID_VIEW_STATUS_BAR).front()->isChecked());
    for (QWidget* pControl : {pError, pProgress, pLed})
        QVERIFY(pControl->isVisible());
    QTRY_COMPARE(pLed->geometry(), rcLed.translated(100, 0));
}

void TestMainFrame::menuSwitching_data()
{
    QTest::addColumn<QStringList>("closeOrder");
    QTest::addColumn<QList<int>>("menus");  // the menu after each close
    QTest::newRow("ROM closed last") << QStringList{"RAM external 1", "RAM internal 1", "ROM 1"}
                                     << QList<int>{132, 132, 130};
    QTest::newRow("RAM closed last") << QStringList{"ROM 1", "RAM internal 1", "RAM external 1"}
                                     << QList<int>{132, 132, 132};
}

void TestMainFrame::menuSwitching()
{
    QFETCH(QStringList, closeOrder);
    QFETCH(QList<int>, menus);
    Start(false);
    for (int i = 0; i < closeOrder.size(); ++i) {
        QMdiSubWindow* pWindow = nullptr;
        for (QMdiSubWindow* p : Frame()->MdiArea()->subWindowList()) {
            if (p->windowTitle() == closeOrder[i])
                pWindow = p;
        }
        QVERIFY(pWindow != nullptr);
        QVERIFY(pWindow->close());
        QCOMPARE(Frame()->CurrentMenuId(), menus[i]);
    }
    QTRY_VERIFY(Frame()->MdiArea()->subWindowList().isEmpty());
    if (menus.back() == 130) {
        QCOMPARE(MenuTitles(Frame()), (QStringList{"&File", "&View", "&Help"}));
        QVERIFY(!CommandEnabled(Frame(), ID_FILE_CLOSE));
    }
    // A ROM window brings menu 132 back.
    m_nNewTypeChoice = 0;
    Trigger(Frame(), ID_FILE_NEW);
    QCOMPARE(Frame()->CurrentMenuId(), 132);
}

void TestMainFrame::fileNewAsksForTheKind()
{
    Start(false);
    m_nNewTypeChoice = 0;
    Trigger(Frame(), ID_FILE_NEW);
    Trigger(Frame(), ID_FILE_NEW);
    QCOMPARE(m_newTypeNames, (QStringList{"ROM ", "RAM internal", "RAM external"}));
    m_nNewTypeChoice = 1;
    Trigger(Frame(), ID_FILE_NEW);
    m_nNewTypeChoice = -1;  // cancelled
    Trigger(Frame(), ID_FILE_NEW);
    QCOMPARE(Titles(Frame()), (QStringList{"ROM 1", "RAM internal 1", "RAM external 1", "ROM 2", "ROM 3",
                                           "RAM internal 2"}));
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("RAM internal 2"));
    // The new ROM window shows the ROM region, like the first one.
    const auto windows = Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(static_cast<CChildFrame*>(windows[3])->TemplateId(), 132u);
}

void TestMainFrame::newWindowOnTheActiveDocument()
{
    Start(false);
    Trigger(Frame(), ID_WINDOW_NEW);
    QCOMPARE(Titles(Frame()), (QStringList{"ROM 1", "RAM internal 1", "RAM external 1:1", "RAM external 1:2"}));
    auto* pSecond = static_cast<CChildFrame*>(Frame()->ActiveChild());
    QCOMPARE(pSecond->TemplateId(), 134u);
    QVERIFY(pSecond->close());
    QCOMPARE(Titles(Frame()).back(), QStringLiteral("RAM external 1"));
}

void TestMainFrame::acceleratorsDoNothing()
{
    Start(false);
    const int nWindows = Frame()->MdiArea()->subWindowList().size();
    QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(Frame()->ActiveChild(), Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(Frame()->MdiArea()->subWindowList().size(), nWindows);
    QVERIFY(m_newTypeNames.isEmpty());  // nobody asked which kind
    for (QAction* pAction : Frame()->Actions(ID_FILE_NEW))
        QVERIFY(pAction->shortcut().isEmpty());
}

void TestMainFrame::driveWriteBar()
{
    Start(true);
    QDockWidget* pDock = Frame()->DriveWriteDock();
    QCOMPARE(pDock->windowTitle(), QStringLiteral("Drive write"));
    QCOMPARE(pDock->allowedAreas(), Qt::TopDockWidgetArea);
    QCOMPARE(Frame()->dockWidgetArea(pDock), Qt::TopDockWidgetArea);
    QVERIFY(pDock->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->isChecked());

    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);
    QVERIFY(!pDock->isVisible());  // at once
    QVERIFY(!Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->isChecked());
    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);
    QVERIFY(pDock->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->isChecked());

    // A write from the bar goes to the drive and repaints the active view.
    CDriveWriteDlgBar* pBar = Frame()->DriveWriteBar();
    GetDlgItemAs<QLineEdit>(pBar, IDC_EDIT_ADDRESS)->setText(QStringLiteral("0x400010"));
    GetDlgItemAs<QLineEdit>(pBar, IDC_EDIT_DATA)->setText(QStringLiteral("0xA5"));
    m_pAdapter->ClearLog();
    QTest::mouseClick(GetDlgItem(pBar, IDC_WRITE), Qt::LeftButton);
    QCOMPARE(m_pAdapter->DriveByte(0x400010), std::uint8_t(0xA5));
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
}

void TestMainFrame::everyViewRepaints_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("reconnect") << "reconnect";
    QTest::newRow("adapter plugged in") << "plug in";
    QTest::newRow("write script ends") << "script";
    QTest::newRow("write bar, active window on another region") << "write bar";
}

// All three windows side by side; after the event each of them reads its lines again, not
// only the active one.
void TestMainFrame::everyViewRepaints()
{
    QFETCH(QString, event);
    Start(event != "plug in");
    Trigger(Frame(), ID_WINDOW_TILE_HORZ);
    QMdiSubWindow* pRomWindow = nullptr;
    for (QMdiSubWindow* pWindow : Frame()->MdiArea()->subWindowList()) {
        QVERIFY(static_cast<CChildFrame*>(pWindow)->View() != nullptr);
        if (static_cast<CChildFrame*>(pWindow)->TemplateId() == 132)
            pRomWindow = pWindow;
    }
    QVERIFY(pRomWindow != nullptr);
    if (event == "write bar")
        Frame()->MdiArea()->setActiveSubWindow(pRomWindow);

    QTemporaryDir dir;
    const QString strScript = dir.filePath(QStringLiteral("run.txt"));
    QFile file(strScript);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x8000 0x5A\n0x400000 0x3C\n");
    file.close();
    Frame()->SetScriptFileChooser([&](QWidget*, const QString&) { return strScript; });

    // Nothing repaints by itself once the windows are laid out.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    m_pAdapter->ClearLog();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY(!HasRead(m_pAdapter->Commands(), 0, 0xFFFFFFFF));

    if (event == "reconnect") {
        Trigger(Frame(), ID_USB_RECONNECT);
    } else if (event == "plug in") {
        m_pBus->PlugAdapter();
    } else if (event == "script") {
        Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
        QTRY_VERIFY(!Frame()->IsScriptRunning());
        QCOMPARE(m_pAdapter->DriveByte(0x400000), std::uint8_t(0x3C));
    } else if (event == "write bar") {
        CDriveWriteDlgBar* pBar = Frame()->DriveWriteBar();
        GetDlgItemAs<QLineEdit>(pBar, IDC_EDIT_ADDRESS)->setText(QStringLiteral("0x400010"));
        GetDlgItemAs<QLineEdit>(pBar, IDC_EDIT_DATA)->setText(QStringLiteral("0xA5"));
        QTest::mouseClick(GetDlgItem(pBar, IDC_WRITE), Qt::LeftButton);
        QCOMPARE(m_pAdapter->DriveByte(0x400010), std::uint8_t(0xA5));
    }
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x80000, 0xA0000));
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x8000, 0x10000));
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
    QVERIFY(Frame()->StatusLed()->IsConnected());
    QVERIFY(!Frame()->StatusError()->IsShowing());
}

void TestMainFrame::scriptRunLocksCommandsAndClose()
{
    Start(true);
    std::atomic<bool> bRelease{false};
    QString strSeenPath;
    Frame()->SetScriptFileChooser([](QWidget*, const QString&) { return QStringLiteral("/tmp/some script.txt"); });
    Frame()->SetScriptThreadProc([&](SScriptJob job) {
        strSeenPath = job.strFileName;
        while (!bRelease.load())
            std::this_thread::yield();
        // The frame's own sink: the run ends only if this reaches the frame.
        job.pSink->Finished(EWorker::Script);
        return 0u;
    });

    const int locked[] = {ID_DRIVE_DOWNLOAD, ID_DRIVE_UPLOAD, ID_DRIVE_WRITE_SCRIPT, ID_USB_FIRMWARE, ID_USB_RECONNECT};
    for (int nId : locked)
        QVERIFY(CommandEnabled(Frame(), nId));
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(Frame()->IsScriptRunning());
    for (int nId : locked)
        QVERIFY2(!CommandEnabled(Frame(), nId), qPrintable(QString::number(nId)));
    QVERIFY(!GetDlgItem(Frame()->DriveWriteBar(), IDC_WRITE)->isEnabled());
    // "Drive Write" still works during the run.
    QVERIFY(CommandEnabled(Frame(), ID_VIEW_DRIVE_WRITE));
    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);
    QVERIFY(!Frame()->DriveWriteDock()->isVisible());
    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);

    // Closing is refused without a word while the worker lives.
    QVERIFY(!Frame()->close());
    QVERIFY(Frame()->isVisible());
    QVERIFY(g_pUsbController && g_pUsbController.Get()->IsOpen());

    bRelease = true;
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QCOMPARE(strSeenPath, QStringLiteral("/tmp/some script.txt"));
    QCOMPARE(Frame()->ScriptPath(), strSeenPath);
    for (int nId : locked)
        QVERIFY(CommandEnabled(Frame(), nId));
    QVERIFY(GetDlgItem(Frame()->DriveWriteBar(), IDC_WRITE)->isEnabled());
    QVERIFY(Frame()->close());
}

void TestMainFrame::scriptRunWritesTheDrive()
{
    Start(true);
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("run.txt"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x8000 0x5A\n0x8001 0x3C\n");
    file.close();
    QString strInitial = QStringLiteral("unset");
    Frame()->SetScriptFileChooser([&](QWidget*, const QString& strStart) {
        strInitial = strStart;
        return strPath;
    });

    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(strInitial.isEmpty());  // the first time there is no initial directory
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QCOMPARE(m_pAdapter->DriveByte(0x8000), std::uint8_t(0x5A));
    QCOMPARE(m_pAdapter->DriveByte(0x8001), std::uint8_t(0x3C));
    QCOMPARE(Frame()->StatusProgress()->value(), 0);
    QVERIFY(!Frame()->StatusError()->IsShowing());

    // The second run starts where the first file was.
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QCOMPARE(strInitial, strPath);
    QTRY_VERIFY(!Frame()->IsScriptRunning());
}

// The adapter arrives anew while a script runs: the run ends with " Usb error" on the link it
// started with, and the indicator keeps showing the new link, which the frame has installed
// before it closed the old one.
void TestMainFrame::scriptOnAReplacedLink()
{
    auto pTap = std::make_shared<CTapTransport>(m_pBus);
    SetUsbTransport(pTap);
    Start(true);
    const UsbControllerPtr pOld = g_pUsbController.Get();
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("run.txt"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x8000 0x5A\n0x8001 0x3C\n0x8002 0x11\n");
    file.close();
    Frame()->SetScriptFileChooser([&](QWidget*, const QString&) { return strPath; });

    // The second line's write holds the old link until the frame has swapped controllers
    // (the frame's Close of the old one waits for it).
    std::atomic<bool> bHolding{false};
    std::atomic<bool> bSwappedWhileHeld{false};
    pTap->SetHook([&](const SSimCommand& c) {
        if (c.nCode != 1000 || c.nParam[0] != 0x8001)
            return;
        bHolding = true;
        QDeadlineTimer deadline(10000);
        while (g_pUsbController.Get() == pOld && !deadline.hasExpired())
            std::this_thread::yield();
        bSwappedWhileHeld = g_pUsbController.Get() != pOld;
    });
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    // Waited for without the event loop: a view repainting now would wait for the held link.
    QDeadlineTimer deadline(10000);
    while (!bHolding.load() && !deadline.hasExpired())
        std::this_thread::yield();
    QVERIFY(bHolding.load());
    // Only the arrival is handed over, not the progress posted before it: its repaint would
    // paint a view too.
    CPostedMessageEvent arrival(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE);
    QCoreApplication::sendEvent(Frame(), &arrival);
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    Deliver();

    QVERIFY(bSwappedWhileHeld.load());
    QVERIFY(!pOld->IsOpen());
    QVERIFY(g_pUsbController.Get()->IsOpen());
    QCOMPARE(m_pAdapter->DriveByte(0x8001), std::uint8_t(0x3C));
    QCOMPARE(m_pAdapter->DriveByte(0x8002), std::uint8_t(0));  // not over the new link
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Usb error"));
    QVERIFY(Frame()->StatusLed()->IsConnected());
    pTap->SetHook({});
}

void TestMainFrame::fileOpenAndRecentFiles()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("image.bin"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Start(false);
    // File, Open lives in menu 130, which shows once every window is gone.
    Frame()->MdiArea()->closeAllSubWindows();
    QTRY_VERIFY(Frame()->MdiArea()->subWindowList().isEmpty());
    QVERIFY(!Frame()->Actions(ID_FILE_MRU_FILE1).front()->isVisible());
    m_pApp->SetOpenFileChooser([&](QWidget*) { return strPath; });
    Trigger(Frame(), ID_FILE_OPEN);
    QCOMPARE(Titles(Frame()), QStringList{"image.bin"});
    QCOMPARE(static_cast<CChildFrame*>(Frame()->ActiveChild())->TemplateId(), 132u);
    QCOMPARE(Frame()->CurrentMenuId(), 132);
    Trigger(Frame(), ID_FILE_OPEN);  // open already: no second window
    QCOMPARE(Titles(Frame()).size(), 1);
    QCOMPARE(m_pApp->RecentFiles(), QStringList{strPath});
    QAction* pEntry = Frame()->Actions(ID_FILE_MRU_FILE1).front();
    QVERIFY(pEntry->isVisible());
    QCOMPARE(pEntry->text(), QStringLiteral("&1 ") + strPath);

    // The list outlives the run.
    m_pApp.reset();
    Start(false);
    QCOMPARE(m_pApp->RecentFiles(), QStringList{strPath});
    Trigger(Frame(), ID_FILE_MRU_FILE1);
    QCOMPARE(Titles(Frame()).back(), QStringLiteral("image.bin"));

    // A file that has gone leaves the list and opens nothing.
    QVERIFY(QFile::remove(strPath));
    Frame()->MdiArea()->closeAllSubWindows();
    QTRY_VERIFY(Frame()->MdiArea()->subWindowList().isEmpty());
    Trigger(Frame(), ID_FILE_MRU_FILE1);
    QVERIFY(Frame()->MdiArea()->subWindowList().isEmpty());
    QVERIFY(m_pApp->RecentFiles().isEmpty());
}

void TestMainFrame::closeReleasesTheLink()
{
    Start(true);
    const UsbControllerPtr pController = g_pUsbController.Get();
    QVERIFY(Frame()->close());
    QVERIFY(!g_pUsbController);
    QVERIFY(!pController->IsOpen());
    // The device notification is gone: a later arrival reaches nobody.
    m_pBus->UnplugAdapter();
    m_pBus->PlugAdapter();
    Deliver();
    QVERIFY(!g_pUsbController);
}

void TestMainFrame::aboutBox()
{
    CAboutDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About Palomir"));
    auto* pOk = GetDlgItemAs<QPushButton>(&dlg, IDOK);
    QVERIFY(pOk != nullptr);
    QCOMPARE(pOk->text(), QStringLiteral("OK"));
    dlg.show();
    QTest::mouseClick(pOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
}

void TestMainFrame::caretValuesBar()
{
    Start(true);
    CCaretValuesDock* pDock = Frame()->CaretValuesDock();
    QVERIFY(pDock != nullptr);
    QCOMPARE(pDock->windowTitle(), QStringLiteral("Values at caret"));
    QVERIFY(!pDock->isVisible());  // until the user asks for it
    QVERIFY(!Frame()->Actions(ID_VIEW_CARET_VALUES).front()->isChecked());
    Trigger(Frame(), ID_VIEW_CARET_VALUES);
    QVERIFY(pDock->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_CARET_VALUES).front()->isChecked());

    // It shows the active window's caret and follows it.
    CHexViewBase* pView = Frame()->ActiveChild()->View();
    QCOMPARE(pDock->View(), pView);
    QTRY_VERIFY(pDock->Text().startsWith(QStringLiteral("Address 00400000\n")));
    QTRY_COMPARE(pDock->Text(), pView->CaretValuesText());
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Right);
    QVERIFY(pDock->Text().startsWith(QStringLiteral("Address 00400001\n")));

    // Another window active: its caret.
    for (QMdiSubWindow* pWindow : Frame()->MdiArea()->subWindowList()) {
        if (static_cast<CChildFrame*>(pWindow)->TemplateId() == 132)
            Frame()->MdiArea()->setActiveSubWindow(pWindow);
    }
    QCOMPARE(pDock->View(), Frame()->ActiveChild()->View());
    QTRY_VERIFY(pDock->Text().startsWith(QStringLiteral("Address 00080000\n")));

    Trigger(Frame(), ID_VIEW_CARET_VALUES);
    QVERIFY(!pDock->isVisible());
    QVERIFY(!Frame()->Actions(ID_VIEW_CARET_VALUES).front()->isChecked());
}

// A window's "Download selection..." opens the download dialog with the range filled in.
void TestMainFrame::downloadSelection()
{
    Start(true);
    CHexViewBase* pView = Frame()->ActiveChild()->View();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Down);
    QTest::keyClick(pView, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pView, Qt::Key_Right, Qt::ShiftModifier);

    QString strStart;
    QString strEnd;
    bool bEndMode = false;
    bool bSeen = false;
    auto* pTimer = new QTimer(this);
    connect(pTimer, &QTimer::timeout, this, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (pDlg == nullptr || !pDlg->isVisible())
            return;
        pTimer->stop();
        bSeen = true;
        strStart = GetDlgItemAs<QLineEdit>(pDlg, IDC_EDIT_START)->text();
        strEnd = GetDlgItemAs<QLineEdit>(pDlg, IDC_EDIT_END)->text();
        bEndMode = GetDlgItemAs<QRadioButton>(pDlg, IDC_END_ADDR)->isChecked();
        pDlg->reject();
    });
    pTimer->start(10);
    pView->OnDownloadSelection();
    delete pTimer;

    QVERIFY(bSeen);
    QCOMPARE(strStart, QStringLiteral("0x400010"));
    QCOMPARE(strEnd, QStringLiteral("0x400012"));
    QVERIFY(bEndMode);
}

QTEST_MAIN(TestMainFrame)
#include "tst_MainFrame.moc"
