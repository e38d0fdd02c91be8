// The main frame on a simulated bus: connection state, status bar, menus, documents and views.

#include "MainFrameFixture.h"

#include "app/LogDock.h"
#include "drive/ActivityLog.h"

#include <QClipboard>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>

class TestMainFrame : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void startWithoutAdapter();
    void noDeviceNotificationNoStart();
    void plugInAndPullOut();
    void otherDevicesChangeNothing();
    void reconnect();
    void reportsReachTheStatusBar();
    void statusBarPanes();
    void menuSwitching_data();
    void menuSwitching();
    void fileNewAsksForTheKind();
    void newWindowOnTheActiveDocument();
    void shortcuts_data();
    void shortcuts();
    void pauseAllRefresh();
    void writeClearsAnEarlierError();
    void everyViewRepaints_data();
    void everyViewRepaints();
    void typedByteShowsInEveryWindow();
    void lostLinkRepaintsEveryView();
    void fileOpenAndRecentFiles();
    void closeReleasesTheLink();
    void aboutBox();
    void caretValuesBar();
    void progressSaysWhatRuns_data();
    void progressSaysWhatRuns();
    void errorPaneOpensTheLog();
};

void TestMainFrame::startWithoutAdapter()
{
    Start(false);
    QCOMPARE(Frame()->windowTitle(), QStringLiteral("Palomir [simulated adapter]"));
    QVERIFY(!Frame()->StatusLed()->IsConnected());
    QVERIFY(!Frame()->StatusError()->IsShowing());  // the first connect is silent
    QVERIFY(Frame()->StatusError()->Text().isEmpty());
    QVERIFY(Current() && !Current()->IsOpen());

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
    QVERIFY(m_pAdapter->Commands().empty());  // nothing reached the adapter
}

void TestMainFrame::plugInAndPullOut()
{
    Start(false);
    m_pBus->PlugAdapter();
    QTRY_VERIFY(Frame()->StatusLed()->IsConnected());
    // The active view (external RAM) repaints and so reads its lines again.
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
    QVERIFY(!Frame()->StatusError()->IsShowing());

    const UsbControllerPtr pController = Current();
    m_pBus->UnplugAdapter();
    QTRY_VERIFY(!Frame()->StatusLed()->IsConnected());
    QVERIFY(!pController->IsOpen());
    QVERIFY(!Frame()->StatusError()->IsShowing());  // pulling out shows no status text

    m_pBus->PlugAdapter();
    QTRY_VERIFY(Frame()->StatusLed()->IsConnected());
    QVERIFY(Current() != pController);
}

void TestMainFrame::otherDevicesChangeNothing()
{
    Start(true);
    QVERIFY(Frame()->StatusLed()->IsConnected());
    const UsbControllerPtr pController = Current();

    m_pBus->AddOtherDevice();
    m_pBus->UnplugOtherDevice();
    m_pBus->PlugOtherDevice();
    // Another device's events, as a monitor hands them over.
    Frame()->OnDeviceChange(EHotplugEvent::Removed, false);
    Frame()->OnDeviceChange(EHotplugEvent::Arrived, false);
    Deliver();
    Deliver();

    QVERIFY(Frame()->StatusLed()->IsConnected());
    QCOMPARE(Current(), pController);
    QVERIFY(pController->IsOpen());
    QVERIFY(!Frame()->StatusError()->IsShowing());
}

void TestMainFrame::reconnect()
{
    Start(false);
    const UsbControllerPtr pFirst = Current();
    Trigger(Frame(), ID_USB_RECONNECT);
    Deliver();
    QVERIFY(Frame()->StatusError()->IsShowing());
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Usb error"));
    QVERIFY(!Frame()->StatusLed()->IsConnected());
    QVERIFY(Current() != pFirst);
    FireTimer(Frame()->StatusError());  // the 3 s are over
    QVERIFY(!Frame()->StatusError()->IsShowing());

    // With the adapter there, Reconnect replaces a working link by a new one.
    m_pBus->PlugAdapter();
    QTRY_VERIFY(Frame()->StatusLed()->IsConnected());
    const UsbControllerPtr pOld = Current();
    Trigger(Frame(), ID_USB_RECONNECT);
    Deliver();
    QVERIFY(!pOld->IsOpen());
    QVERIFY(Current()->IsOpen());
    QVERIFY(Frame()->StatusLed()->IsConnected());
    QVERIFY(!Frame()->StatusError()->IsShowing());
}

void TestMainFrame::reportsReachTheStatusBar()
{
    Start(true);
    IWorkerSink& reports = *Frame()->Reports();
    reports.Error(152);
    reports.Progress();
    for (int i = 0; i < 3; ++i)
        reports.Step();
    // Queued: nothing shows until the frame's turn comes.
    QVERIFY(Frame()->StatusError()->Text().isEmpty());
    Deliver();
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Invalid start address"));
    QCOMPARE(Frame()->StatusProgress()->value(), 30);
    // A worker's note travels with its text and stays in the message area for a while.
    reports.Note(QStringLiteral("kept 16 of 32 bytes in f.bin.partial"));
    Deliver();
    QCOMPARE(Frame()->statusBar()->currentMessage(), QStringLiteral("kept 16 of 32 bytes in f.bin.partial"));

    reports.Error(4711);  // no such text: the old one stays
    reports.Progress();
    // As every reporter of a disconnection does, the link is closed first.
    Current()->Close();
    reports.Disconnected();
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
    for (QWidget* pControl : {pError, pLed})
        QVERIFY(pControl->isVisible());
    QVERIFY(pProgress->isHidden());  // idle: the bar shows while a run goes, its pane keeps its place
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
    // Both windows draw their icon from one cached pixmap: an icon per window would add
    // pixmaps to the process-wide cache for every window ever opened.
    auto* pFirst = static_cast<CChildFrame*>(Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder)[2]);
    QCOMPARE(pFirst->TemplateId(), 134u);
    QCOMPARE(pSecond->windowIcon().pixmap(QSize(16, 16)).cacheKey(), pFirst->windowIcon().pixmap(QSize(16, 16)).cacheKey());
    QVERIFY(pSecond->close());
    QCOMPARE(Titles(Frame()).back(), QStringLiteral("RAM external 1"));
}

// Each key of the menus, pressed where the user works (the active view, or the write bar's
// address box), does its command: the dialog it opens, the question it asks or what it does.
void TestMainFrame::shortcuts_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("bInWriteBar");
    QTest::addColumn<QString>("strSeen");

    QTest::newRow("Ctrl+N: which kind of window") << QKeySequence(Qt::CTRL | Qt::Key_N) << false << "kind asked";
    QTest::newRow("Ctrl+G: goto") << QKeySequence(Qt::CTRL | Qt::Key_G) << false << "CDriveGotoDlg";
    QTest::newRow("Ctrl+G from the write bar") << QKeySequence(Qt::CTRL | Qt::Key_G) << true << "CDriveGotoDlg";
    QTest::newRow("Ctrl+D: download") << QKeySequence(Qt::CTRL | Qt::Key_D) << false << "CDriveDownloadDlg";
    QTest::newRow("Ctrl+U: upload") << QKeySequence(Qt::CTRL | Qt::Key_U) << false << "CDriveUploadDlg";
    QTest::newRow("Ctrl+R: script file") << QKeySequence(Qt::CTRL | Qt::Key_R) << false << "script asked";
    QTest::newRow("F5: the active view reads") << QKeySequence(Qt::Key_F5) << false << "read";
    QTest::newRow("F5 from the write bar") << QKeySequence(Qt::Key_F5) << true << "read";
    QTest::newRow("F9: pause all refresh") << QKeySequence(Qt::Key_F9) << false << "paused";
}

void TestMainFrame::shortcuts()
{
    QFETCH(QKeySequence, key);
    QFETCH(bool, bInWriteBar);
    QFETCH(QString, strSeen);
    Start(true);
    QApplication::setActiveWindow(Frame());
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    m_nNewTypeChoice = -1;
    QStringList seen;
    Frame()->SetScriptFileChooser([&seen](QWidget*, const SFileQuestion&) {
        seen << QStringLiteral("script asked");
        return QString();
    });
    // A modal dialog is seen and closed from its own event loop.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&seen] {
        if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen << QString::fromLatin1(pDialog->metaObject()->className());
            pDialog->reject();
        }
    });
    poll.start(20);

    QWidget* pTarget = Frame()->ActiveChild()->View();
    if (bInWriteBar)
        pTarget = Frame()->DriveWriteBar()->AddressEdit();
    pTarget->setFocus();
    QCoreApplication::processEvents();
    m_pAdapter->ClearLog();
    QTest::keyClick(pTarget, Qt::Key(key[0].key()), key[0].keyboardModifiers());
    QTest::qWait(50);  // the view's repaint
    poll.stop();

    if (!m_newTypeNames.isEmpty())
        seen << QStringLiteral("kind asked");
    if (HasRead(m_pAdapter->Commands(), 0x400000, 0x440000))  // the active window, RAM external
        seen << QStringLiteral("read");
    if (Frame()->IsRefreshPaused())
        seen << QStringLiteral("paused");
    QCOMPARE(seen, QStringList{strSeen});
}

// Window, "Pause all refresh" holds every window's timer, also of a window opened meanwhile,
// and lets each go on as it was set.
void TestMainFrame::pauseAllRefresh()
{
    Start(true);
    const auto views = [this] {
        QList<CHexViewBase*> list;
        for (QMdiSubWindow* pWindow : Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            list << static_cast<CChildFrame*>(pWindow)->View();
        return list;
    };
    views()[0]->OnAutoRefresh();
    views()[2]->OnRefreshPeriod(200);
    QVERIFY(views()[0]->IsRefreshTimerActive());
    QVERIFY(views()[2]->IsRefreshTimerActive());

    Trigger(Frame(), ID_WINDOW_PAUSE_REFRESH);
    QVERIFY(Frame()->Actions(ID_WINDOW_PAUSE_REFRESH).front()->isChecked());
    for (CHexViewBase* pView : views())
        QVERIFY(!pView->IsRefreshTimerActive());
    // Still chosen, only held.
    QVERIFY(views()[0]->IsAutoRefresh());
    QCOMPARE(views()[2]->RefreshPeriod(), 200);
    // Nothing reads on a timer while paused.
    m_pAdapter->ClearLog();
    QTest::qWait(2 * 200 + 100);
    QVERIFY(!HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));

    // A window opened during the pause, its auto refresh switched on, waits with the rest.
    Trigger(Frame(), ID_WINDOW_NEW);
    CHexViewBase* pNew = views().back();
    pNew->OnAutoRefresh();
    QVERIFY(pNew->IsAutoRefresh());
    QVERIFY(!pNew->IsRefreshTimerActive());

    Trigger(Frame(), ID_WINDOW_PAUSE_REFRESH);
    QVERIFY(!Frame()->Actions(ID_WINDOW_PAUSE_REFRESH).front()->isChecked());
    const QList<bool> active{true, false, true, true};
    for (int i = 0; i < views().size(); ++i)
        QCOMPARE(views()[i]->IsRefreshTimerActive(), active[i]);
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
}

// A write that reaches the drive ends the display of an earlier failure; a refused one shows
// its own.
void TestMainFrame::writeClearsAnEarlierError()
{
    Start(true);
    CDriveWriteDlgBar* pBar = Frame()->DriveWriteBar();
    pBar->AddressEdit()->setText(QStringLiteral("0x80000"));  // ROM: refused
    pBar->DataEdit()->setText(QStringLiteral("1"));
    QTest::keyClick(pBar->DataEdit(), Qt::Key_Return);
    Deliver();
    QVERIFY(Frame()->StatusError()->IsShowing());
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Invalid address"));

    pBar->AddressEdit()->setText(QStringLiteral("0x8000"));
    QTest::keyClick(pBar->AddressEdit(), Qt::Key_Return);
    Deliver();
    QVERIFY(!Frame()->StatusError()->IsShowing());
    QCOMPARE(m_pAdapter->DriveByte(0x8000), std::uint8_t(1));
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
    Frame()->SetScriptFileChooser([&](QWidget*, const SFileQuestion&) { return strScript; });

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
        pBar->AddressEdit()->setText(QStringLiteral("0x400010"));
        pBar->DataEdit()->setText(QStringLiteral("0xA5"));
        QTest::mouseClick(pBar->WriteButton(), Qt::LeftButton);
        QCOMPARE(m_pAdapter->DriveByte(0x400010), std::uint8_t(0xA5));
    }
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x80000, 0xA0000));
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x8000, 0x10000));
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
    QVERIFY(Frame()->StatusLed()->IsConnected());
    QVERIFY(!Frame()->StatusError()->IsShowing());
}

// Two windows on internal RAM: a byte typed in one shows in the other at once, as the user's
// own write, never as a change the drive made.
void TestMainFrame::typedByteShowsInEveryWindow()
{
    Start(true);
    auto* pFirst = static_cast<CChildFrame*>(Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder)[1]);
    Frame()->MdiArea()->setActiveSubWindow(pFirst);
    Trigger(Frame(), ID_WINDOW_NEW);
    Trigger(Frame(), ID_WINDOW_TILE_HORZ);
    auto* pSecond = static_cast<CChildFrame*>(Frame()->ActiveChild());
    QCOMPARE(pSecond->TemplateId(), 133u);
    CHexViewBase* pOther = pFirst->View();
    QTRY_VERIFY(pOther->ChangeTracker().ReadCount() > 0);
    QCOMPARE(pOther->ChangeTracker().Address(), 0x8000u);

    pSecond->View()->setFocus();
    m_pAdapter->ClearLog();
    QTest::keyClicks(pSecond->View(), "5a");
    QCOMPARE(m_pAdapter->DriveByte(0x8000), std::uint8_t(0x5A));
    // The other window read its lines again by itself and holds the new byte, unmarked.
    QTRY_COMPARE(pOther->ChangeTracker().Bytes()[0], std::uint8_t(0x5A));
    QVERIFY(!pOther->ChangeTracker().IsChanged(0));
    pOther->OnRefresh();
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x8000, 0x8001));
    QCOMPARE(pOther->ChangeTracker().ChangedCount(), 0u);
}

// A failed link turns the lamp red and every view shows its bytes as unread at once.
void TestMainFrame::lostLinkRepaintsEveryView()
{
    Start(true);
    Trigger(Frame(), ID_WINDOW_TILE_HORZ);
    const auto windows = Frame()->MdiArea()->subWindowList();
    for (QMdiSubWindow* pWindow : windows)
        QTRY_VERIFY(static_cast<CChildFrame*>(pWindow)->View()->ChangeTracker().ReadCount() > 0);

    Current()->Close();
    Frame()->Reports()->Disconnected();
    Deliver();
    QVERIFY(!Frame()->StatusLed()->IsConnected());
    for (QMdiSubWindow* pWindow : windows)
        QTRY_COMPARE(static_cast<CChildFrame*>(pWindow)->View()->ChangeTracker().ReadCount(), 0u);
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
    m_pApp->SetOpenFileChooser([&](QWidget*, const SFileQuestion&) { return strPath; });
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
    const UsbControllerPtr pController = Current();
    QVERIFY(Frame()->close());
    QVERIFY(!Current());
    QVERIFY(!pController->IsOpen());
    // The device notification is gone: a later arrival reaches nobody.
    m_pBus->UnplugAdapter();
    m_pBus->PlugAdapter();
    Deliver();
    QVERIFY(!Current());
}

void TestMainFrame::aboutBox()
{
    CAboutDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About Palomir"));
    auto* pOk = dlg.OkButton();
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
    // At the side: its column of numbers takes no rows from the views.
    QCOMPARE(Frame()->dockWidgetArea(pDock), Qt::RightDockWidgetArea);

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

// While a run goes, the message pane says what runs and how far, in the bar's tenths; at its
// end the bar hides and the pane says "Ready" again.
void TestMainFrame::progressSaysWhatRuns_data()
{
    QTest::addColumn<int>("task");  // ETask
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");

    const QString dots = QString(QChar(0x2026));
    const QString range = QStringLiteral("0x400000") + QChar(0x2013) + QStringLiteral("0x43FFFF");
    QTest::newRow("upload starts") << int(ETask::Upload) << 0 << "Uploading " + range + dots + " 0 %";
    QTest::newRow("upload at four tenths") << int(ETask::Upload) << 4 << "Uploading " + range + dots + " 40 %";
    QTest::newRow("download at its end") << int(ETask::Download) << 10 << "Downloading " + range + dots + " 100 %";
    QTest::newRow("read back") << int(ETask::Verify) << 7 << "Verifying " + range + dots + " 70 %";
    QTest::newRow("script") << int(ETask::Script) << 3 << "Running setup.txt" + dots + " 30 %";
}

void TestMainFrame::progressSaysWhatRuns()
{
    QFETCH(int, task);
    QFETCH(int, steps);
    QFETCH(QString, text);

    Start(true);
    QVERIFY(Frame()->StatusProgress()->isHidden());  // idle
    IWorkerSink& reports = *Frame()->Reports();
    reports.Task(SWorkerTask{ETask(task), 0x400000, 0x43FFFF, QStringLiteral("/tmp/scripts/setup.txt")});
    for (int i = 0; i < steps; ++i)
        reports.Step();
    Deliver();
    QCOMPARE(Frame()->MessageLabel()->text(), text);
    QVERIFY(!Frame()->StatusProgress()->isHidden());
    QCOMPARE(Frame()->StatusProgress()->value(), steps * 10);
    QCOMPARE(Frame()->StatusProgress()->text(), QStringLiteral("%1 %").arg(steps * 10));

    reports.Progress();  // the run's last reset
    Deliver();
    QCOMPARE(Frame()->MessageLabel()->text(), QStringLiteral("Ready"));
    QVERIFY(Frame()->StatusProgress()->isHidden());
}

// A refusal's full reason waits in the log; a click on the error pane opens it.
void TestMainFrame::errorPaneOpensTheLog()
{
    Start(true);
    CLogDock* pDock = Frame()->LogDock();
    QVERIFY(pDock->isHidden());
    QVERIFY(!Frame()->Actions(ID_VIEW_LOG).front()->isChecked());
    CActivityLog* pLog = Frame()->ActivityLog();
    pLog->Clear();

    const QString strReason = QStringLiteral("Length 0x50000 runs past the window's end at 0x9FFFF");
    Frame()->Reports()->Refused(SRefusal{STATUS_INVALID_LENGTH, ERefusalField::Length, strReason});
    Deliver();
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Invalid length"));
    QCOMPARE(pLog->Count(), 1);
    QCOMPARE(pLog->Text(0), "Invalid length: " + strReason);

    QTest::mouseClick(Frame()->StatusError(), Qt::LeftButton);
    QVERIFY(pDock->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_LOG).front()->isChecked());

    // Copy takes the lines with their times; Clear empties the log.
    pDock->CopyLines();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  Invalid length: Length 0x50000 .*\n$"))
                .match(QApplication::clipboard()->text())
                .hasMatch());
    pDock->ClearLog();
    QCOMPARE(pLog->Count(), 0);

    Trigger(Frame(), ID_VIEW_LOG);
    QVERIFY(pDock->isHidden());
}

QTEST_MAIN(TestMainFrame)
#include "tst_MainFrame.moc"
