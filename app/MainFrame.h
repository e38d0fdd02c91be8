#pragma once
// The program's one top-level window: window chrome (menus, tool bar, the "Drive write" bar,
// the status bar), command routing and the placement of the memory view windows. Dialogs,
// views and workers report progress, status codes and disconnections to its report relay,
// whose signals reach it queued. The adapter link belongs to its CAdapterLink, the script
// thread to its CScriptRun.

#include "platform/FileChooser.h"
#include "drive/DriveLink.h"
#include "drive/FindWorker.h"
#include "drive/ScriptRun.h"
#include "drive/SnapshotWorker.h"
#include "link/AdapterLink.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class CActivityLog;
class CCaretValuesDock;
class CChildFrame;
class CCompareSession;
class CDifferencesDock;
class CDifferencesModel;
class CDriveWriteDlgBar;
class CFindBar;
class CFindResults;
class CFrameCommands;
class CHexViewBase;
class CLabelSet;
class CLabelsDock;
class CLabelsModel;
class CLogDock;
class CReportRelay;
class CResultsDock;
class CChangeScanner;
class CScanResults;
class CScannerDock;
class CPlotWindow;
class CWatchDock;
class CWatchFreezes;
class CWatchListModel;
class CScannerPane;
class CSnapshotList;
class CSnapshotSource;
class CSnapshotsDock;
class CStatusError;
class CStatusLed;
class CStatusProgress;
class CTransferDlgBase;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QShortcut;
class QToolBar;
class QVBoxLayout;

class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Control ids of the bars and the status bar's indicator panes.
    static constexpr int AFX_IDW_TOOLBAR = 59392;
    static constexpr int AFX_IDW_STATUS_BAR = 59393;
    static constexpr int IDW_DRIVE_WRITE_BAR = 135;
    static constexpr int ID_INDICATOR_PROGRESS = 59142;
    static constexpr int ID_INDICATOR_ERROR = 59143;
    static constexpr int ID_INDICATOR_LED = 59144;

    explicit CMainFrame(const STransportSetup& setup = {}, QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // The window's creation: bars, indicator panes, device notification, first connection.
    // False when a step fails; the program then does not start.
    bool Create();
    // Where the window opens: as the last run left it, or big enough for its view windows
    // tiled with whole lines. Call with the view windows of start-up open, before showing.
    void PlaceOnScreen();

    // Commands the frame does not handle itself go to the application object.
    void SetAppCommandHandler(std::function<void(int)> handler) { m_appCommandHandler = std::move(handler); }

    void OnCommand(int nId);
    // Recomputes every command's enabled and checked state.
    void UpdateCommandUI();

    void AddChildFrame(CChildFrame* pChild);
    CChildFrame* ActiveChild() const;
    // The view of the active child window; null when none is open.
    CHexViewBase* ActiveView() const;
    // Window, "Pause all refresh": every view's auto refresh held.
    bool IsRefreshPaused() const { return m_bRefreshPaused; }
    void PlaceNewChild(CChildFrame* pChild);
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    int CurrentMenuId() const;
    void SetMenuResource(int nMenuId);
    // The recent-file entries shown in the File menu.
    void SetRecentFiles(const QStringList& files);

    // The link as views, the write bar, dialogs and workers use it: its controller slot and
    // this frame's reports.
    CDriveLink DriveLink() const;
    CAdapterLink& Link() { return m_link; }
    // Where everything the frame shows is reported; its signals reach the frame queued.
    const std::shared_ptr<CReportRelay>& Reports() const { return m_pReports; }
    bool IsScriptRunning() const { return m_scriptRun.IsRunning(); }
    const QString& ScriptPath() const { return m_strScriptPath; }

    CStatusError* StatusError() const { return m_wndStatusError; }
    CStatusProgress* StatusProgress() const { return m_wndStatusProgress; }
    CStatusLed* StatusLed() const { return m_wndStatusLed; }
    CDriveWriteDlgBar* DriveWriteBar() const { return m_wndDriveWriteBar; }
    QDockWidget* DriveWriteDock() const { return m_pDriveWriteDock; }
    CCaretValuesDock* CaretValuesDock() const { return m_pCaretValuesDock; }
    // What happened: every status shown with its reason, every note and run's result.
    CActivityLog* ActivityLog() const { return m_pActivityLog; }
    CLogDock* LogDock() const { return m_pLogDock; }
    // The session's labels, shared by every view, the Labels pane and the goto dialogs.
    CLabelSet* Labels() const { return m_pLabels; }
    CLabelsModel* LabelsModel() const { return m_pLabelsModel; }
    CLabelsDock* LabelsDock() const { return m_pLabelsDock; }
    const QString& LabelsPath() const { return m_strLabelsPath; }
    // The find bar, built the first time it is asked for: its controls would cost every
    // start-up time for a bar that many sessions never open.
    CFindBar* FindBar();
    CFindResults* FindResults() const { return m_pFindResults; }
    CResultsDock* ResultsDock() const { return m_pResultsDock; }
    // A search runs on its worker (one at a time).
    bool IsFindRunning() const { return m_pFindThread != nullptr; }
    // The change scanner: its pane, its rows, the scan in hand (null before the first), and
    // whether a pass runs on its worker.
    CScannerDock* ScannerDock() const { return m_pScannerDock; }
    // The Scanner pane's controls, built the first time they are needed.
    CScannerPane* ScannerPane();
    CScanResults* ScanResults() const { return m_pScanResults; }
    const std::shared_ptr<CChangeScanner>& Scanner() const { return m_pScanner; }
    bool IsScanRunning() const { return m_pScanThread != nullptr; }
    // The watch list: its pane and rows, and whether the sampler runs.
    CWatchDock* WatchDock() const { return m_pWatchDock; }
    CWatchListModel* WatchList() const { return m_pWatchModel; }
    bool IsWatchRunning() const { return m_pWatchThread != nullptr; }
    void StartWatch();
    void EndWatch();
    // The Plot window over the watch entries chosen in the pane (app/MainFramePlot.cpp).
    void OpenWatchPlot();
    CPlotWindow* PlotWindow() const { return m_pPlotWindow; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    // The status bar's message pane: "Ready", or what runs and how far.
    QLabel* MessageLabel() const { return m_pReadyLabel; }
    // The menu or tool bar actions of a command (several when it appears in several places).
    QList<QAction*> Actions(int nId) const;

    // The script file question and the worker; tests replace them.
    void SetScriptFileChooser(FileChooser chooser) { m_chooseScriptFile = std::move(chooser); }
    void SetScriptThreadProc(CScriptRun::Proc proc) { m_scriptRun.SetProc(std::move(proc)); }
    // The labels file question and the question about unsaved labels; tests replace them.
    using UnsavedQuestion = std::function<QMessageBox::StandardButton(QWidget* pParent)>;
    void SetLabelsFileChooser(FileChooser chooser) { m_chooseLabelsFile = std::move(chooser); }
    // The question where a snapshot is saved; tests replace it.
    void SetSnapshotFileChooser(FileChooser chooser) { m_chooseSnapshotFile = std::move(chooser); }
    void SetUnsavedLabelsQuestion(UnsavedQuestion question) { m_askUnsavedLabels = std::move(question); }

    // Replaces the labels with a file's, all or nothing: a bad file is reported (the log's
    // "FILE line N: why", the error pane's " File error") and the labels stay as they were.
    bool OpenLabels(const QString& strPath);
    // False, reported the same way, when the file could not be written.
    bool SaveLabels(const QString& strPath);
    // Goes to a label: the active view if its region holds it, else the first that does.
    bool GotoLabel(const QString& strName);

    // Handlers, public so that the report and command maps read as one table.
    void OnDeviceChange(EHotplugEvent event, bool bAdapter);
    void OnSetProgress(const SWorkerTask& task);
    void OnStepProgress();
    void OnSetError(unsigned nStatus, const QString& strReason);
    void OnSetNote(const QString& strText);
    void OnSetResult(const SWorkerResult& result);
    void OnViewLog(bool bShow);
    void OnViewByteWritten(const CHexViewBase* pWriter, std::uint32_t nAddress, std::uint8_t byValue);
    void OnUpdateView();
    void OnSetDisconnected();
    void OnThreadFinished(EWorker worker);
    void OnDriveDownload();
    // The download dialog filled in with a window's selection (end address included).
    void OnDriveDownloadRange(std::uint32_t nStart, std::uint32_t nEnd);
    void OnDriveUpload();
    void OnDriveWriteScript();
    void OnUsbFirmware();
    void OnUsbReconnect();
    void OnViewDriveWrite();
    void OnFileOpenLabels();
    void OnFileSaveLabels();
    void OnViewLabels(bool bShow);
    void OnWindowNew();
    void OnWindowArrange();
    // The find bar's commands: a search of the active view's region from its caret, or every
    // match in it (or in all three regions).
    void OnFind();
    void OnFindStep(EFindDirection direction);
    void OnFindAll();
    // The match at nFirst to nLast: a window that shows it is activated, its caret put there.
    void OnGoToMatch(std::uint32_t nFirst, std::uint32_t nLast);

    // Snapshots and compare (app/MainFrameSnapshots.cpp).
    CSnapshotList* Snapshots() const { return m_pSnapshots; }
    // The panes: null until first shown.
    CSnapshotsDock* SnapshotsDock() const { return m_pSnapshotsDock; }
    CDifferencesModel* Differences() const { return m_pDifferences; }
    CDifferencesDock* DifferencesDock() const { return m_pDifferencesDock; }
    bool IsSnapshotRunning() const { return m_pSnapshotThread != nullptr; }
    // Drive > "Take Snapshot": reads the active view's selection, or its whole region, on a
    // worker; the snapshot joins the list when the read is whole. False when none started.
    bool OnTakeSnapshot();
    // Asks the snapshot read that runs to stop at its next block.
    void CancelSnapshot();
    // File > "Open Dump…": the file as a snapshot of the region holding strStart (the active
    // window's region's start when empty), opened in a view. False with the reason in strWhy
    // (bStartAtFault: the start's fault rather than the file's).
    bool OpenDump(const QString& strFile, const QString& strStart, QString& strWhy, bool& bStartAtFault);
    // A snapshot of the list in a read-only view of its own; null when it cannot be shown.
    CHexViewBase* OpenSnapshot(int nRow);
    // Writes a snapshot's bytes to a file as a download writes its file; false (reported) when
    // it could not.
    bool SaveSnapshot(int nRow, const QString& strPath);
    void DeleteSnapshot(int nRow);
    // "Compare with…": the active view against a snapshot of the list, or a file from strStart.
    // A live view reads the compared range once first (a snapshot read); the compare starts
    // when it is whole. False, reported, when nothing started.
    bool CompareActiveWith(int nRow);
    bool CompareActiveWithFile(const QString& strFile, const QString& strStart, QString& strWhy, bool& bStartAtFault);
    void StopComparing();
    // The view that is compared now, or null.
    CHexViewBase* ComparedView() const;
    // F7 / Shift+F7 in the active view.
    void OnGotoDifference(bool bForward);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    bool CreateStatusBar();
    bool CreateDriveWriteBar();
    void ConnectProcedure();
    void ConnectReports();
    void OnLinkConnected();
    void ReleaseLink();
    // Repaints the view of every child window, which reads its lines from the drive again.
    void InvalidateAllViews();
    void OnChildActivated(QMdiSubWindow* pWindow);
    void OnChildClosing(CChildFrame* pChild);
    // Fills a transfer dialog's start from the active view: its selection, or its caret.
    void StartAtActiveView(CTransferDlgBase& dlg) const;
    // Unsaved labels: asks whether to save them. False when the user cancelled (or the save
    // failed): what was about to happen does not.
    bool SaveLabelsIfWanted();
    bool StartFind(SFindJob job, CHexViewBase* pView);
    // Joins the search's thread and shows what it found.
    void FinishFind();
    // Asks the search that runs to stop at its next block.
    void CancelFind();
    // Stops it and waits for its thread: the window is going.
    void EndFind();
    // Find all's rows: each match's bytes and a few either side, as the search read them.
    void FillFindResults(const SFindReport& report);
    // The central box: the view windows, with room under them for the find bar.
    QWidget* CreateCentralBox();
    // Shows or hides a pane at the bottom; the first time it shows, nLines of its text high.
    void ShowDock(QDockWidget* pDock, bool bShow, int nLines);
    void ShowResultsDock();
    // The change scanner (app/MainFrameScan.cpp): its pane, a pass on its worker, Undo, New
    // scan, a candidate named, and the pane's state as the frame's changes.
    void CreateScannerDock();
    void OnViewScanner(bool bShow);
    void StartScanPass(bool bFirst);
    void FinishScan();
    void CancelScan();
    void EndScan();
    void UndoScan();
    void NewScan();
    void LabelCandidate(std::uint32_t nAddress, std::uint32_t nLength);
    void UpdateScannerUI();
    void ShowScanCount();
    // The watch list (app/MainFrameWatch.cpp).
    void CreateWatchDock();
    void OnViewWatch(bool bShow);
    void UpdateWatchUI();
    void AddWatch(const QString& strText, bool bHex);
    void WatchAtActiveView();
    void EditWatchList(const std::function<void()>& change);
    void FinishWatch();
    void WriteWatchValue(int nRow, const QString& strValue);
    void FreezeWatchValue(int nRow, bool bFreeze, const QString& strValue);
    void SaveWatchList();
    void OpenWatchList();
    // A new recording of these watch rows (the list changed, or others were chosen).
    void SetPlotRows(std::vector<int> rows);
    void PlotWatchSample(double tSeconds, const std::vector<std::optional<std::int64_t>>& values);
    void CreateSnapshotDocks();
    CSnapshotsDock* EnsureSnapshotsDock();
    CDifferencesDock* EnsureDifferencesDock();
    // The commands of snapshots and compare: true when nId was one.
    bool OnSnapshotCommand(int nId);
    void UpdateSnapshotCommands();
    void ShowSnapshotDock(QDockWidget* pDock);
    bool StartSnapshotRead(CHexViewBase* pView, std::uint32_t nFirst, std::uint32_t nLast);
    void FinishSnapshot();
    // The window is going: the panes tell it nothing more, a snapshot read is stopped and
    // its thread joined.
    void TearDownSnapshots();
    bool StartCompare(CHexViewBase* pView, const CSnapshotSource& reference, const QString& strName);
    void BeginCompare(CHexViewBase* pView, const QString& strName, std::uint32_t nBase,
                      std::vector<std::uint8_t> reference, std::vector<std::uint8_t> image);
    void OnFileOpenDump();
    void OnCompareWith();
    void OnSaveSnapshot(int nRow);
    void OnDifferenceChosen(std::uint32_t nAddress);

    CAdapterLink m_link;
    std::shared_ptr<CReportRelay> m_pReports;
    QString m_strTitle;  // the caption while no view window is maximised

    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CStatusProgress* m_wndStatusProgress = nullptr;
    CStatusError* m_wndStatusError = nullptr;
    CDriveWriteDlgBar* m_wndDriveWriteBar = nullptr;
    QDockWidget* m_pDriveWriteDock = nullptr;
    CCaretValuesDock* m_pCaretValuesDock = nullptr;
    CActivityLog* m_pActivityLog = nullptr;
    CLogDock* m_pLogDock = nullptr;
    CLabelSet* m_pLabels = nullptr;
    CLabelsModel* m_pLabelsModel = nullptr;
    CLabelsDock* m_pLabelsDock = nullptr;
    QString m_strLabelsPath;
    CFindBar* m_pFindBar = nullptr;
    QVBoxLayout* m_pCentralLayout = nullptr;
    QShortcut* m_pFindStop = nullptr;  // Esc while a search runs
    CFindResults* m_pFindResults = nullptr;
    CResultsDock* m_pResultsDock = nullptr;
    // The search that runs: its thread, how to stop it, what it reports and what it was for.
    std::unique_ptr<std::thread> m_pFindThread;
    CCancelToken m_findCancel;
    std::shared_ptr<SFindReport> m_pFindReport;
    EFindDirection m_findDirection = EFindDirection::Forward;
    std::uint32_t m_nFindLength = 0;
    QPointer<CHexViewBase> m_pFindView;
    CScanResults* m_pScanResults = nullptr;
    CScannerDock* m_pScannerDock = nullptr;
    CScannerPane* m_pScannerPane = nullptr;
    std::shared_ptr<CChangeScanner> m_pScanner;  // the worker's alone while a pass runs
    std::unique_ptr<std::thread> m_pScanThread;
    CCancelToken m_scanCancel;
    int m_nScanPassesBefore = 0;  // the passes made when the running one started
    CWatchListModel* m_pWatchModel = nullptr;
    CWatchDock* m_pWatchDock = nullptr;
    std::shared_ptr<CWatchFreezes> m_pWatchFreezes;  // shared with the sampler
    std::unique_ptr<std::thread> m_pWatchThread;
    int m_nStaleWatchFinishes = 0;  // Finished reports of runs EndWatch joined, still queued
    CPlotWindow* m_pPlotWindow = nullptr;  // made when first asked for
    std::vector<int> m_plotRows;           // the watch rows it shows, in its traces' order
    double m_fPlotOffset = 0;              // added to a sample's time: each run's clock starts at 0
    CCancelToken m_watchCancel;
    CSnapshotList* m_pSnapshots = nullptr;
    CSnapshotsDock* m_pSnapshotsDock = nullptr;
    CDifferencesModel* m_pDifferences = nullptr;
    CDifferencesDock* m_pDifferencesDock = nullptr;
    QShortcut* m_pSnapshotStop = nullptr;  // Esc while a snapshot read runs
    // The snapshot read that runs: for the list, or the start of a live view's compare.
    std::unique_ptr<std::thread> m_pSnapshotThread;
    CCancelToken m_snapshotCancel;
    std::shared_ptr<SSnapshotReport> m_pSnapshotReport;
    std::uint32_t m_nSnapshotStart = 0;
    QString m_strSnapshotRegion;
    QPointer<CHexViewBase> m_pSnapshotView;
    // Set while the read is a compare's first: what it is compared with.
    std::shared_ptr<CSnapshotSource> m_pCompareReference;
    QString m_strCompareName;
    QPointer<CHexViewBase> m_pComparedView;
    SWorkerTask m_task;  // what the progress bar shows; ETask::None while idle
    CStatusLed* m_wndStatusLed = nullptr;
    QString m_strScriptPath;
    CScriptRun m_scriptRun;

    QMdiArea* m_pMdiArea = nullptr;
    QLabel* m_pReadyLabel = nullptr;
    std::unique_ptr<CFrameCommands> m_pCommands;  // made in Create()
    bool m_bCreated = false;
    int m_nViewFontPixels = 0;  // the views' font, fitted to the screen when first shown; 0: as made
    bool m_bShown = false;  // shown once: the start-up windows are tiled
    bool m_bLinkReleased = false;
    bool m_bRefreshPaused = false;

    std::function<void(int)> m_appCommandHandler;
    FileChooser m_chooseScriptFile = ShowFileDialog;
    FileChooser m_chooseLabelsFile = ShowFileDialog;
    FileChooser m_chooseSnapshotFile = ShowFileDialog;
    UnsavedQuestion m_askUnsavedLabels;
};
