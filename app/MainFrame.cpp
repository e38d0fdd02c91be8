#include "app/MainFrame.h"

#include "app/ChildFrame.h"
#include "app/FrameCommands.h"
#include "app/DocTemplate.h"
#include "app/DriveWriteDock.h"
#include "app/FindBar.h"
#include "app/FrameLayout.h"
#include "app/LogDock.h"
#include "app/MorvelDoc.h"
#include "app/ResultsDock.h"
#include "app/ScannerDock.h"
#include "app/ScannerPane.h"
#include "app/WatchDock.h"
#include "views/WatchListModel.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "app/StatusProgress.h"
#include "app/WindowMenu.h"
#include "drive/ActivityLog.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "drive/DriveWriteDlgBar.h"
#include "drive/LabelSet.h"
#include "drive/LabelsFile.h"
#include "drive/MemoryMap.h"
#include "drive/ReportRelay.h"
#include "drive/ScriptRun.h"
#include "platform/AppSettings.h"
#include "platform/Logging.h"
#include "platform/Strings.h"
#include "res/Icons.h"
#include "res/Menus.h"
#include "res/StringTable.h"
#include "res/ToolBar.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"
#include "usb/UsbFirmwareDlg.h"
#include "views/CaretValuesDock.h"
#include "views/FindResults.h"
#include "views/HexViewBase.h"
#include "views/LabelsDock.h"
#include "views/LabelsModel.h"
#include "views/ScanResults.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QStyle>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

CMainFrame::CMainFrame(const STransportSetup& setup, QWidget* pParent)
    : QMainWindow(pParent), m_link(setup), m_pReports(CReportRelay::Create())
{
    // A maximised view window adds its title, the multiple-document way (Qt does it).
    m_strTitle = LoadString(IDS_APP_TITLE);
    if (m_link.Setup().bSimulated)
        m_strTitle += LoadString(IDS_SIMULATED_SUFFIX);
    setWindowTitle(m_strTitle);
    setWindowIcon(LoadAppIcon(IDI_APP));
}

CMainFrame::~CMainFrame()
{
    // Nothing may reach this window while it is being torn down: no report, and no signal of
    // a child that hides as the base class closes the window.
    m_pReports->disconnect(this);
    for (QObject* pSender : std::initializer_list<QObject*>{m_pMdiArea, m_pDriveWriteDock, m_pCaretValuesDock,
                                                            m_pLogDock, m_pLabelsDock, m_wndStatusError, m_pFindBar,
                                                            m_pResultsDock, m_pScannerDock, m_pScannerPane, m_pWatchDock,
                                                            m_pWatchModel}) {
        if (pSender != nullptr)
            disconnect(pSender, nullptr, this, nullptr);
    }
    // A script still running ends on the link it started with, before the link goes; a
    // search or a scan pass is stopped at its next block.
    EndFind();
    EndScan();
    EndWatch();
    TearDownSnapshots();
    m_scriptRun.Finish();
    // Ended without a close (the application quit): the link goes all the same.
    ReleaseLink();
    if (m_pMdiArea != nullptr) {
        // Child frames tell their documents while this frame is still whole.
        const auto windows = m_pMdiArea->subWindowList();
        for (QMdiSubWindow* pWindow : windows)
            delete pWindow;
    }
}

bool CMainFrame::Create()
{
    if (m_bCreated)
        return true;

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(CreateCentralBox());
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnChildActivated);

    m_pCommands = std::make_unique<CFrameCommands>(this, m_pMdiArea, [this](int nId) { OnCommand(nId); });
    m_pCommands->CreateMenus();
    m_wndToolBar = m_pCommands->CreateToolBar();
    m_wndToolBar->setProperty("ctrlId", AFX_IDW_TOOLBAR);
    // However the bar was hidden (its own context menu too), View, Toolbar follows.
    connect(m_wndToolBar, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    if (!CreateStatusBar() || !CreateDriveWriteBar())
        return false;
    // Hidden until the user asks for it from View; at the side, where its column of numbers
    // takes no rows from the views.
    m_pCaretValuesDock = new CCaretValuesDock(m_pMdiArea, this);
    addDockWidget(Qt::RightDockWidgetArea, m_pCaretValuesDock);
    m_pCaretValuesDock->hide();
    connect(m_pCaretValuesDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    // The log: hidden until View > Log, or a click on the error pane, asks for it.
    m_pActivityLog = new CActivityLog(this);
    m_pLogDock = new CLogDock(m_pActivityLog, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pLogDock);
    m_pLogDock->hide();
    connect(m_pLogDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_wndStatusError, &CStatusError::Clicked, this, [this] { OnViewLog(true); });
    // The session's labels, and their pane: hidden, and built only when first shown.
    m_pLabels = new CLabelSet(this);
    m_pLabelsModel = new CLabelsModel(m_pLabels, this);
    m_pLabelsDock = new CLabelsDock(m_pLabelsModel, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pLabelsDock);
    m_pLabelsDock->hide();
    connect(m_pLabelsDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_pLabelsDock, &CLabelsDock::GotoRequested, this, &CMainFrame::GotoLabel);
    connect(m_pLabelsDock, &CLabelsDock::WatchRequested, this, [this](const QString& strName) {
        OnViewWatch(true);
        AddWatch(strName, false);
    });
    // Find all's matches: hidden until the first Find all or View > Results.
    m_pFindResults = new CFindResults(this);
    // The list may ask while the frame is being torn down: it holds the labels, not the frame.
    m_pFindResults->SetLabelProvider([pLabels = QPointer<CLabelSet>(m_pLabels)](std::uint32_t nAddress) {
        return pLabels ? pLabels->NameAt(nAddress) : QString();
    });
    connect(m_pLabels, &CLabelSet::Changed, m_pFindResults, &CFindResults::RefreshLabels);
    m_pResultsDock = new CResultsDock(m_pFindResults, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pResultsDock);
    m_pResultsDock->hide();
    connect(m_pResultsDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_pResultsDock, &CResultsDock::GoTo, this, &CMainFrame::OnGoToMatch);
    CreateScannerDock();
    CreateWatchDock();
    CreateSnapshotDocks();

    ConnectReports();
    // The last session's labels file; a bad one is reported once the window handles reports.
    m_strLabelsPath = OpenAppSettings().value(SETTINGS_LABELS_FILE).toString();
    if (!m_strLabelsPath.isEmpty() && OpenLabels(m_strLabelsPath))
        OpenWatchList();
    // Registration for the adapter's arrival and removal: handed over to this thread.
    if (!m_link.StartHotplug([pReports = m_pReports](EHotplugEvent event, bool bAdapter) {
            pReports->Hotplug(event, bAdapter);
        }))
        return false;
    // Silent: without an adapter the program starts disconnected.
    m_wndStatusLed->SetConnected(m_link.Connect(CAdapterLink::EFailure::Silent) != nullptr);
    m_bCreated = true;
    SetMenuResource(IDR_MAINFRAME);
    UpdateCommandUI();
    return true;
}

// ---- Actions, menus and bars ------------------------------------------------------------

bool CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    m_wndStatusBar->setProperty("ctrlId", AFX_IDW_STATUS_BAR);
    setStatusBar(m_wndStatusBar);

    // Pane 0, the message pane: "Ready", or a command's prompt while it is under the pointer.
    m_pReadyLabel = new QLabel(LoadString(AFX_IDS_IDLEMESSAGE), m_wndStatusBar);
    m_wndStatusBar->addWidget(m_pReadyLabel, 1);

    // Each pane is as wide as its template of digits in the status bar's font.
    const QFontMetrics fm(m_wndStatusBar->font());
    auto paneWidth = [&fm](int nIndicator) {
        return fm.horizontalAdvance(LoadString(static_cast<std::uint32_t>(nIndicator)));
    };
    auto place = [this, &paneWidth](QWidget* pControl, int nIndicator) {
        pControl->setProperty("ctrlId", nIndicator);
        pControl->setObjectName(QStringLiteral("indicator%1").arg(nIndicator));
        pControl->setFixedWidth(paneWidth(nIndicator));
    };

    m_wndStatusProgress = new CStatusProgress(m_wndStatusBar);
    place(m_wndStatusProgress, ID_INDICATOR_PROGRESS);
    m_wndStatusProgress->SetRange(0, 100);
    m_wndStatusProgress->SetPos(0);
    m_wndStatusProgress->SetIdle(true);
    m_wndStatusError = new CStatusError(m_wndStatusBar);
    place(m_wndStatusError, ID_INDICATOR_ERROR);
    m_wndStatusLed = new CStatusLed(m_wndStatusBar);
    place(m_wndStatusLed, ID_INDICATOR_LED);

    // Left to right: error, progress, LED.
    m_wndStatusBar->addPermanentWidget(m_wndStatusError);
    m_wndStatusBar->addPermanentWidget(m_wndStatusProgress);
    m_wndStatusBar->addPermanentWidget(m_wndStatusLed);
    return true;
}

bool CMainFrame::CreateDriveWriteBar()
{
    auto* pDock = new CDriveWriteDock(this, IDW_DRIVE_WRITE_BAR);
    m_pDriveWriteDock = pDock;
    m_wndDriveWriteBar = pDock->Bar();
    m_wndDriveWriteBar->SetLink(DriveLink());
    addDockWidget(Qt::TopDockWidgetArea, m_pDriveWriteDock);
    connect(m_pDriveWriteDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    // A value that reached the drive makes an earlier failure old news.
    connect(m_wndDriveWriteBar, &CDriveWriteDlgBar::Written, this, [this] { m_wndStatusError->Clear(); });
    return true;
}

void CMainFrame::UpdateCommandUI()
{
    if (m_pMdiArea == nullptr)
        return;
    // Commands that reach the adapter stay away from it while a script runs; whether the
    // adapter is connected plays no part.
    for (const int nId : {ID_DRIVE_DOWNLOAD, ID_DRIVE_UPLOAD, ID_USB_FIRMWARE, ID_DRIVE_WRITE_SCRIPT, ID_USB_RECONNECT})
        m_pCommands->Enable(nId, !m_scriptRun.IsRunning());
    // A search reads the drive too: not beside a script, and one at a time.
    const bool bFindAllowed = !m_scriptRun.IsRunning() && ActiveChild() != nullptr;
    m_pCommands->Enable(ID_EDIT_FIND, bFindAllowed);
    for (const int nId : {ID_EDIT_FIND_NEXT, ID_EDIT_FIND_PREVIOUS})
        m_pCommands->Enable(nId, bFindAllowed && !IsFindRunning());
    if (m_pFindBar != nullptr) {
        m_pFindBar->SetSearchAllowed(bFindAllowed);
        m_pFindBar->SetBusy(IsFindRunning());
    }
    // The bar's own command is routed to it only outside script runs.
    if (m_wndDriveWriteBar != nullptr)
        m_wndDriveWriteBar->SetRouted(!m_scriptRun.IsRunning());
    const auto windows = m_pMdiArea->subWindowList();
    for (QMdiSubWindow* pWindow : windows) {
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow); pChild != nullptr && pChild->View() != nullptr)
            pChild->View()->SetDownloadAllowed(!m_scriptRun.IsRunning());
    }

    m_pCommands->Check(ID_VIEW_DRIVE_WRITE, m_pDriveWriteDock != nullptr && !m_pDriveWriteDock->isHidden());
    m_pCommands->Check(ID_VIEW_CARET_VALUES, m_pCaretValuesDock != nullptr && !m_pCaretValuesDock->isHidden());
    m_pCommands->Check(ID_VIEW_LOG, m_pLogDock != nullptr && !m_pLogDock->isHidden());
    m_pCommands->Check(ID_VIEW_LABELS, m_pLabelsDock != nullptr && !m_pLabelsDock->isHidden());
    m_pCommands->Check(ID_VIEW_RESULTS, m_pResultsDock != nullptr && !m_pResultsDock->isHidden());
    UpdateScannerUI();
    UpdateWatchUI();
    m_pCommands->Check(ID_VIEW_TOOLBAR, m_wndToolBar != nullptr && !m_wndToolBar->isHidden());
    m_pCommands->Check(ID_VIEW_STATUS_BAR, m_wndStatusBar != nullptr && !m_wndStatusBar->isHidden());
    m_pCommands->Check(ID_WINDOW_PAUSE_REFRESH, m_bRefreshPaused);

    const bool bActive = ActiveChild() != nullptr;
    for (const int nId : {ID_FILE_CLOSE, ID_WINDOW_NEW, ID_WINDOW_ARRANGE, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ,
                          ID_DRIVE_GOTO, ID_VIEW_REFRESH, ID_DRIVE_LABEL, ID_DRIVE_WATCH})
        m_pCommands->Enable(nId, bActive);
    UpdateSnapshotCommands();
}

int CMainFrame::CurrentMenuId() const
{
    return m_pCommands ? m_pCommands->CurrentMenuId() : 0;
}

void CMainFrame::SetMenuResource(int nMenuId)
{
    m_pCommands->SetMenuResource(nMenuId);
}

void CMainFrame::SetRecentFiles(const QStringList& files)
{
    m_pCommands->SetRecentFiles(files);
}

QList<QAction*> CMainFrame::Actions(int nId) const
{
    return m_pCommands ? m_pCommands->Actions(nId) : QList<QAction*>();
}

void CMainFrame::ShowDock(QDockWidget* pDock, bool bShow, int nLines)
{
    const bool bFirst = bShow && pDock->isHidden() && !pDock->property("shownOnce").toBool();
    pDock->setVisible(bShow);
    if (bShow)
        pDock->raise();
    // The first time, a few lines high: the views keep the room.
    if (bFirst) {
        pDock->setProperty("shownOnce", true);
        resizeDocks({pDock}, {pDock->fontMetrics().lineSpacing() * nLines}, Qt::Vertical);
    }
}

// ---- Child windows -------------------------------------------------------------------------

void CMainFrame::AddChildFrame(CChildFrame* pChild)
{
    connect(pChild, &CChildFrame::Closing, this, &CMainFrame::OnChildClosing);
    if (CHexViewBase* pView = pChild->View()) {
        pView->SetDriveLink(DriveLink());
        if (m_nViewFontPixels > 0)
            pView->SetFontPixelSize(m_nViewFontPixels);
        pView->SetDownloadAllowed(!m_scriptRun.IsRunning());
        pView->SetRefreshPaused(m_bRefreshPaused);
        pView->SetLabels(m_pLabels);
        connect(pView, &CHexViewBase::LabelValueRead, m_pLabelsModel, &CLabelsModel::SetValue);
        connect(pView, &CHexViewBase::LiveBytesRead, m_pScanResults, [this](quint32 nFirst, const QByteArray& bytes) {
            m_pScanResults->SetBytesRead(nFirst, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         std::size_t(bytes.size()));
        });
        connect(pView, &CHexViewBase::DownloadRequested, this, &CMainFrame::OnDriveDownloadRange);
        connect(pView, &CHexViewBase::CompareRequested, this, &CMainFrame::OnCompareWith);
        connect(pView, &CHexViewBase::StopCompareRequested, this, &CMainFrame::StopComparing);
        connect(pView, &CHexViewBase::WatchRequested, this, &CMainFrame::WatchAtActiveView);
        connect(pView, &CHexViewBase::ByteWritten, this, [this, pView](quint32 nAddress, quint8 byValue) {
            OnViewByteWritten(pView, nAddress, byValue);
        });
    }
    m_pMdiArea->addSubWindow(pChild);
    PlaceNewChild(pChild);
    pChild->show();
    m_pMdiArea->setActiveSubWindow(pChild);
    OnChildActivated(pChild);
}

// The system's default for a new child: three quarters of the client area, each new window
// stepped down and right by a caption's height from the one before. The windows of start-up
// are tiled when the frame first shows.
void CMainFrame::PlaceNewChild(CChildFrame* pChild)
{
    if (!m_bShown)
        return;
    const QSize sizeArea = m_pMdiArea->viewport()->size();
    if (!m_pMdiArea->isVisible() || sizeArea.width() < 100 || sizeArea.height() < 100) {
        QTimer::singleShot(0, this, [this, pGuard = QPointer<CChildFrame>(pChild)] {
            if (pGuard && m_pMdiArea->isVisible())
                PlaceNewChild(pGuard);
        });
        return;
    }
    const int nStep = pChild->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pChild);
    const int nIndex = static_cast<int>(m_pMdiArea->subWindowList().indexOf(pChild));
    const QSize sizeChild(sizeArea.width() * 3 / 4, sizeArea.height() * 3 / 4);
    const int nRoom = qMin(sizeArea.width() - sizeChild.width(), sizeArea.height() - sizeChild.height()) / qMax(1, nStep);
    const int nSlot = qMax(0, nIndex) % (qMax(0, nRoom) + 1);
    pChild->setGeometry(QRect(QPoint(nSlot * nStep, nSlot * nStep), sizeChild));
}

CHexViewBase* CMainFrame::ActiveView() const
{
    CChildFrame* pChild = ActiveChild();
    return pChild != nullptr ? pChild->View() : nullptr;
}

CChildFrame* CMainFrame::ActiveChild() const
{
    if (m_pMdiArea == nullptr)
        return nullptr;
    // currentSubWindow: the active child even while the application itself is inactive.
    return qobject_cast<CChildFrame*>(m_pMdiArea->currentSubWindow());
}

void CMainFrame::OnChildActivated(QMdiSubWindow* pWindow)
{
    // A window whose template has a menu installs it; the others leave the menu bar alone.
    if (auto* pChild = qobject_cast<CChildFrame*>(pWindow)) {
        if (CMorvelDoc* pDoc = pChild->Document()) {
            if (pDoc->Template() != nullptr && pDoc->Template()->MenuId() != 0)
                SetMenuResource(pDoc->Template()->MenuId());
        }
    }
    UpdateCommandUI();
}

void CMainFrame::OnChildClosing(CChildFrame* pChild)
{
    int nOthers = 0;
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList()) {
        if (pWindow != pChild)
            ++nOthers;
    }
    // The last window going takes its own menu with it; the frame's menu comes back.
    if (nOthers == 0 && pChild->Document() != nullptr && pChild->Document()->Template() != nullptr
        && pChild->Document()->Template()->MenuId() == CurrentMenuId())
        SetMenuResource(IDR_MAINFRAME);
    UpdateCommandUI();
}

// ---- Command routing -------------------------------------------------------------------------

void CMainFrame::OnCommand(int nId)
{
    switch (nId) {
    case ID_DRIVE_DOWNLOAD: OnDriveDownload(); break;
    case ID_DRIVE_UPLOAD: OnDriveUpload(); break;
    case ID_DRIVE_WRITE_SCRIPT: OnDriveWriteScript(); break;
    case ID_USB_FIRMWARE: OnUsbFirmware(); break;
    case ID_USB_RECONNECT: OnUsbReconnect(); break;
    case ID_VIEW_DRIVE_WRITE: OnViewDriveWrite(); break;
    case ID_VIEW_CARET_VALUES:
        m_pCaretValuesDock->setVisible(m_pCaretValuesDock->isHidden());
        UpdateCommandUI();
        break;
    case ID_VIEW_LOG: OnViewLog(m_pLogDock->isHidden()); break;
    case ID_VIEW_LABELS: OnViewLabels(m_pLabelsDock->isHidden()); break;
    case ID_FILE_OPEN_LABELS: OnFileOpenLabels(); break;
    case ID_FILE_SAVE_LABELS: OnFileSaveLabels(); break;
    case ID_DRIVE_LABEL:
        if (CHexViewBase* pView = ActiveView())
            pView->OnLabel();
        break;
    case ID_VIEW_RESULTS:
        if (m_pResultsDock->isHidden())
            ShowResultsDock();
        else
            m_pResultsDock->hide();
        UpdateCommandUI();
        break;
    case ID_VIEW_SCANNER: OnViewScanner(m_pScannerDock->isHidden()); break;
    case ID_VIEW_WATCH: OnViewWatch(m_pWatchDock->isHidden()); break;
    case ID_DRIVE_WATCH: WatchAtActiveView(); break;
    case ID_EDIT_FIND: OnFind(); break;
    case ID_EDIT_FIND_NEXT: OnFindStep(EFindDirection::Forward); break;
    case ID_EDIT_FIND_PREVIOUS: OnFindStep(EFindDirection::Backward); break;
    case ID_VIEW_TOOLBAR:
        m_wndToolBar->setVisible(m_wndToolBar->isHidden());
        UpdateCommandUI();
        break;
    case ID_VIEW_STATUS_BAR:
        m_wndStatusBar->setVisible(m_wndStatusBar->isHidden());
        UpdateCommandUI();
        break;
    case ID_FILE_CLOSE:
        if (CChildFrame* pChild = ActiveChild())
            pChild->close();
        break;
    case ID_APP_EXIT: close(); break;
    case ID_WINDOW_NEW: OnWindowNew(); break;
    case ID_WINDOW_CASCADE: m_pMdiArea->cascadeSubWindows(); break;
    case ID_WINDOW_TILE_HORZ: TileViewWindows(m_pMdiArea); break;
    case ID_WINDOW_ARRANGE: OnWindowArrange(); break;
    case ID_WINDOW_PAUSE_REFRESH:
        m_bRefreshPaused = !m_bRefreshPaused;
        PauseViewRefresh(m_pMdiArea, m_bRefreshPaused);
        UpdateCommandUI();
        break;
    case ID_DRIVE_GOTO:
        if (CHexViewBase* pView = ActiveView())
            pView->OnGoto();
        break;
    case ID_VIEW_REFRESH:
        if (CHexViewBase* pView = ActiveView())
            pView->OnRefresh();
        break;
    default:
        if (OnSnapshotCommand(nId))
            break;
        if (m_appCommandHandler)
            m_appCommandHandler(nId);
        break;
    }
}

void CMainFrame::OnDriveDownload()
{
    if (m_scriptRun.IsRunning())
        return;
    CDriveDownloadDlg dlg(this, DriveLink());
    StartAtActiveView(dlg);
    dlg.exec();
}

void CMainFrame::OnDriveDownloadRange(std::uint32_t nStart, std::uint32_t nEnd)
{
    // Under the same rule as the Download command: no second worker beside a script.
    if (m_scriptRun.IsRunning())
        return;
    CDriveDownloadDlg dlg(this, DriveLink());
    dlg.SetRange(nStart, nEnd);
    dlg.exec();
}

void CMainFrame::OnDriveUpload()
{
    if (m_scriptRun.IsRunning())
        return;
    CDriveUploadDlg dlg(this, DriveLink());
    StartAtActiveView(dlg);
    dlg.exec();
}

void CMainFrame::StartAtActiveView(CTransferDlgBase& dlg) const
{
    const CChildFrame* pChild = ActiveChild();
    if (pChild == nullptr || pChild->View() == nullptr)
        return;
    const CHexViewBase* pView = pChild->View();
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    if (pView->SelectedRange(nFirst, nLast))
        dlg.SetRange(nFirst, nLast);
    else
        dlg.SetStart(pView->CaretAddress());
}

void CMainFrame::OnUsbFirmware()
{
    if (m_scriptRun.IsRunning())
        return;
    CUsbFirmwareDlg dlg(this);
    dlg.SetLink(m_link.Controllers(), m_pReports);
    dlg.exec();
}

void CMainFrame::OnUsbReconnect()
{
    if (m_scriptRun.IsRunning())
        return;
    ConnectProcedure();
}

void CMainFrame::OnViewDriveWrite()
{
    // At once, not at the next layout pass.
    m_pDriveWriteDock->setVisible(m_pDriveWriteDock->isHidden());
    UpdateCommandUI();
}

void CMainFrame::OnWindowNew()
{
    CChildFrame* pActive = ActiveChild();
    if (pActive == nullptr || pActive->Document() == nullptr || pActive->Document()->Template() == nullptr)
        return;
    pActive->Document()->Template()->CreateNewFrame(pActive->Document(), this);
}

void CMainFrame::OnWindowArrange()
{
    // Minimised windows in a row along the bottom of the client area.
    int x = 0;
    const int nBottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList()) {
        if (!pWindow->isMinimized())
            continue;
        pWindow->move(x, nBottom - pWindow->height());
        x += pWindow->width();
    }
}

// ---- Write script ----------------------------------------------------------------------------

void CMainFrame::OnDriveWriteScript()
{
    if (m_scriptRun.IsRunning())
        return;
    const QString strPath = m_chooseScriptFile(
        this, {EFileDialog::Open, LoadString(IDS_OPEN_FILE), m_strScriptPath, LoadString(IDS_TEXT_FILTER)});
    if (strPath.isEmpty())
        return;
    m_strScriptPath = strPath;
    if (m_scriptRun.Start(SScriptJob{m_strScriptPath, std::make_shared<CRoutedSink>(m_pReports), m_link.Controllers()}))
        UpdateCommandUI();
}

void CMainFrame::OnThreadFinished(EWorker worker)
{
    // The frame starts the script and search workers; the dialogs join their own.
    if (worker == EWorker::Find) {
        FinishFind();
        return;
    }
    if (worker == EWorker::Scan) {
        FinishScan();
        return;
    }
    if (worker == EWorker::Snapshot) {
        FinishSnapshot();
        return;
    }
    if (worker == EWorker::Watch) {
        FinishWatch();
        return;
    }
    if (worker != EWorker::Script)
        return;
    m_scriptRun.Finish();
    UpdateCommandUI();
    // The script wrote to the drive behind every window's back.
    InvalidateAllViews();
}

// ---- The adapter link ------------------------------------------------------------------------

void CMainFrame::ConnectProcedure()
{
    if (m_link.Connect(CAdapterLink::EFailure::Reported, m_pReports.get()))
        OnLinkConnected();
}

void CMainFrame::OnLinkConnected()
{
    m_wndStatusLed->SetConnected(true);
    // The bytes every window shows came over the old link.
    m_pReports->UpdateView();
}

void CMainFrame::OnDeviceChange(EHotplugEvent event, bool bAdapter)
{
    // Reports from here on: the link's arrival comes back as LinkConnected.
    if (m_bCreated)
        m_link.OnDeviceChange(event, bAdapter, m_pReports.get());
}

CDriveLink CMainFrame::DriveLink() const
{
    return CDriveLink(m_link.Controllers(), m_pReports);
}

void CMainFrame::ConnectReports()
{
    CReportRelay& r = *m_pReports;
    r.Connect(&CReportRelay::ProgressStarted, this, &CMainFrame::OnSetProgress);
    r.Connect(&CReportRelay::ProgressStepped, this, &CMainFrame::OnStepProgress);
    r.Connect(&CReportRelay::StatusReported, this, &CMainFrame::OnSetError);
    r.Connect(&CReportRelay::NoteReported, this, &CMainFrame::OnSetNote);
    r.Connect(&CReportRelay::ResultReported, this, &CMainFrame::OnSetResult);
    r.Connect(&CReportRelay::ViewUpdateRequested, this, &CMainFrame::OnUpdateView);
    r.Connect(&CReportRelay::LinkLost, this, &CMainFrame::OnSetDisconnected);
    r.Connect(&CReportRelay::LinkConnected, this, &CMainFrame::OnLinkConnected);
    r.Connect(&CReportRelay::WorkerFinished, this, &CMainFrame::OnThreadFinished);
    r.Connect(&CReportRelay::HotplugReported, this, &CMainFrame::OnDeviceChange);
}

void CMainFrame::ReleaseLink()
{
    if (!m_bCreated || m_bLinkReleased)
        return;
    m_bLinkReleased = true;
    // The window is going: what could not be saved is told where the start-up told it.
    if (!m_link.Release()) {
        for (const QString& strProblem : m_link.SaveProblems())
            qWarning("palomir: %s", qUtf8Printable(strProblem));
    }
}

// ---- Reports -------------------------------------------------------------------------------

void CMainFrame::OnSetProgress(const SWorkerTask& task)
{
    m_wndStatusProgress->SetRange(0, 100);
    m_wndStatusProgress->SetPos(0);
    // A run's last reset has no task: the bar goes idle and the message pane says "Ready".
    m_task = task;
    m_wndStatusProgress->SetIdle(task.task == ETask::None);
    m_pReadyLabel->setText(task.task == ETask::None ? LoadString(AFX_IDS_IDLEMESSAGE) : ProgressText(task, 0));
}

void CMainFrame::OnStepProgress()
{
    m_wndStatusProgress->StepIt();
    if (m_task.task != ETask::None)
        m_pReadyLabel->setText(ProgressText(m_task, m_wndStatusProgress->value()));
}

void CMainFrame::OnSetError(unsigned nStatus, const QString& strReason)
{
    m_wndStatusError->ShowStatusCode(nStatus);
    m_pActivityLog->AddStatus(nStatus, strReason);
}

void CMainFrame::OnSetNote(const QString& strText)
{
    // In the status bar's message area, beside the error pane, for as long as an error shows.
    m_wndStatusBar->showMessage(strText, CStatusError::DISPLAY_MS);
    m_pActivityLog->AddNote(strText);
}

void CMainFrame::OnSetResult(const SWorkerResult& result)
{
    m_pActivityLog->AddResult(result);
}

void CMainFrame::OnViewLog(bool bShow)
{
    ShowDock(m_pLogDock, bShow, 8);
    UpdateCommandUI();
}

void CMainFrame::OnUpdateView()
{
    // Every poster changed what all windows may show, not only the active one: a new link
    // (the old bytes came over another), an upload or a single write to an address that any
    // region's window may be showing.
    InvalidateAllViews();
}

void CMainFrame::OnViewByteWritten(const CHexViewBase* pWriter, std::uint32_t nAddress, std::uint8_t byValue)
{
    // Every other window that shows the byte shows the new value now, as the user's own.
    const auto windows = m_pMdiArea->subWindowList();
    for (QMdiSubWindow* pWindow : windows) {
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow)) {
            CHexViewBase* pView = pChild->View();
            if (pView != nullptr && pView != pWriter)
                pView->OnByteWrittenElsewhere(nAddress, byValue);
        }
    }
}

void CMainFrame::InvalidateAllViews()
{
    if (m_pMdiArea == nullptr)
        return;
    const auto windows = m_pMdiArea->subWindowList();
    for (QMdiSubWindow* pWindow : windows) {
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow)) {
            if (CHexViewBase* pView = pChild->View())
                pView->Invalidate();
        }
    }
}

void CMainFrame::OnSetDisconnected()
{
    // Every reporter closes its link before it reports; a disconnection that finds the
    // installed link open concerns an older one (the cable went back in, or Reconnect, while
    // it was on its way), and the LED keeps showing the link as it is.
    const UsbControllerPtr pController = m_link.Current();
    if (pController && pController->IsOpen())
        return;
    m_wndStatusLed->SetConnected(false);
    // Unread bytes show as such at once, not the last bytes read beside a red lamp.
    InvalidateAllViews();
}

void CMainFrame::PlaceOnScreen()
{
    if (RestoreMainWindow(this))
        return;
    PlaceMainWindow(this, m_pMdiArea, StatusBarWidthFor(m_wndStatusBar, m_pReadyLabel, m_pCommands->Prompts()));
}

void CMainFrame::showEvent(QShowEvent* pEvent)
{
    QMainWindow::showEvent(pEvent);
    if (!m_bShown && !pEvent->spontaneous()) {
        m_bShown = true;
        m_nViewFontPixels = FitViewFonts(m_pMdiArea);
        TileViewWindows(m_pMdiArea);
    }
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // A run's thread that is still alive keeps the window open, without a word; a search
    // stops at its next block, and so does a scan pass.
    EndFind();
    EndScan();
    if (!m_scriptRun.HasEnded()) {
        pEvent->ignore();
        return;
    }
    if (!SaveLabelsIfWanted()) {
        pEvent->ignore();
        return;
    }
    m_scriptRun.Finish();
    SaveMainWindow(this);
    ReleaseLink();
    if (m_pMdiArea != nullptr)
        m_pMdiArea->closeAllSubWindows();
    QMainWindow::closeEvent(pEvent);
}

// ---- Labels ------------------------------------------------------------------------------------

bool CMainFrame::OpenLabels(const QString& strPath)
{
    const SLabelsRead read = ReadLabelsFile(strPath);
    QString strWhy = read.strError;
    if (read.IsOk() && m_pLabels->SetAll(read.labels, &strWhy)) {
        m_pLabels->SetTrailingNotes(read.trailingNotes);
        strWhy.clear();
    }
    else if (strWhy.isEmpty())
        strWhy = strPath;
    if (!strWhy.isEmpty()) {
        m_pReports->Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, strWhy});
        return false;
    }
    m_strLabelsPath = strPath;
    OpenAppSettings().setValue(SETTINGS_LABELS_FILE, strPath);
    return true;
}

bool CMainFrame::SaveLabels(const QString& strPath)
{
    QString strWhy;
    if (!WriteLabelsFile(strPath, m_pLabels->Labels(), m_pLabels->TrailingNotes(), &strWhy)) {
        m_pReports->Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, strWhy});
        return false;
    }
    m_pLabels->SetModified(false);
    m_strLabelsPath = strPath;
    OpenAppSettings().setValue(SETTINGS_LABELS_FILE, strPath);
    return true;
}

void CMainFrame::OnFileOpenLabels()
{
    if (!SaveLabelsIfWanted())
        return;
    const QString strPath = m_chooseLabelsFile(
        this, {EFileDialog::Open, LoadString(IDS_OPEN_FILE), m_strLabelsPath, LoadString(IDS_LABELS_FILE_FILTER)});
    if (!strPath.isEmpty())
        OpenLabels(strPath);
}

void CMainFrame::OnFileSaveLabels()
{
    const QString strPath = m_chooseLabelsFile(
        this, {EFileDialog::Save, LoadString(IDS_SAVE_FILE), m_strLabelsPath, LoadString(IDS_LABELS_FILE_FILTER)});
    if (!strPath.isEmpty())
        SaveLabels(strPath);
}

bool CMainFrame::SaveLabelsIfWanted()
{
    if (m_pLabels == nullptr || !m_pLabels->IsModified())
        return true;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    if (m_askUnsavedLabels) {
        answer = m_askUnsavedLabels(this);
    } else {
        answer = QMessageBox::question(this, LoadString(IDS_APP_TITLE), LoadString(IDS_LABELS_UNSAVED),
                                       QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    }
    switch (answer) {
    case QMessageBox::Discard:
        return true;
    case QMessageBox::Save: {
        const QString strPath = m_strLabelsPath.isEmpty()
                                    ? m_chooseLabelsFile(this, {EFileDialog::Save, LoadString(IDS_SAVE_FILE), QString(),
                                                                LoadString(IDS_LABELS_FILE_FILTER)})
                                    : m_strLabelsPath;
        return !strPath.isEmpty() && SaveLabels(strPath);
    }
    default:
        return false;
    }
}

void CMainFrame::OnViewLabels(bool bShow)
{
    ShowDock(m_pLabelsDock, bShow, 10);
    UpdateCommandUI();
}

bool CMainFrame::GotoLabel(const QString& strName)
{
    const SLabel* pLabel = m_pLabels->Find(strName);
    if (pLabel == nullptr || m_pMdiArea == nullptr)
        return false;
    const SLabel label = *pLabel;
    const auto holds = [&label](const CHexViewBase* pView) {
        return pView != nullptr && label.nAddress >= pView->Source()->BaseAddress()
               && label.nAddress < pView->Source()->EndAddress();
    };
    QMdiSubWindow* pTarget = nullptr;
    if (holds(ActiveView())) {
        pTarget = ActiveChild();
    } else {
        const auto windows = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = windows.rbegin(); it != windows.rend() && pTarget == nullptr; ++it) {
            if (auto* pChild = qobject_cast<CChildFrame*>(*it); pChild != nullptr && holds(pChild->View()))
                pTarget = pChild;
        }
    }
    if (pTarget == nullptr)
        return false;
    m_pMdiArea->setActiveSubWindow(pTarget);
    CHexViewBase* pView = qobject_cast<CChildFrame*>(pTarget)->View();
    pView->ShowRange(label.nAddress, label.Last());
    pView->setFocus();
    return true;
}
