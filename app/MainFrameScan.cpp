// The main frame's change scanner: the Scanner pane, each pass on its worker (the range read
// as a download reads it, then narrowed), Undo, New scan and naming a candidate.

#include "app/MainFrame.h"

#include "app/FrameCommands.h"
#include "app/ScannerDock.h"
#include "app/ScannerPane.h"
#include "drive/ChangeScanner.h"
#include "drive/LabelSet.h"
#include "drive/RangeRules.h"
#include "drive/ReportRelay.h"
#include "drive/ScanWorker.h"
#include "res/Menus.h"
#include "views/ByteSource.h"
#include "views/HexViewBase.h"
#include "views/LabelDlg.h"
#include "views/ScanResults.h"

#include <QPointer>

// Narrows a range of the drive's memory to candidate addresses, pass by pass, each pass on a
// worker thread. StartScanPass makes a scanner for a first pass or keeps the present one, and
// gives the thread that scanner, one step and a cancel token; FinishScan joins the thread and
// shows what is left. While a pass runs the scanner belongs to the worker, so another pass, Undo
// and New scan are turned away. The pane is built on first use, and the dock exists before it.
void CMainFrame::CreateScannerDock()
{
    // Hidden until View > Scanner; its rows name what the labels name.
    m_pScanResults = new CScanResults(this);
    // The QPointer turns null when the label set is destroyed, so a late lookup gets an empty
    // name, not a dangling pointer.
    m_pScanResults->SetLabelProvider([pLabels = QPointer<CLabelSet>(m_pLabels)](std::uint32_t nAddress) {
        return pLabels ? pLabels->NameAt(nAddress) : QString();
    });
    connect(m_pLabels, &CLabelSet::Changed, m_pScanResults, &CScanResults::RefreshLabels);
    m_pScannerDock = new CScannerDock(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pScannerDock);
    m_pScannerDock->hide();
    connect(m_pScannerDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_pScannerDock, &CScannerDock::AboutToShow, this, &CMainFrame::ScannerPane);
}

// Builds the pane on the first call and returns the same one afterwards, so callers need no null
// check. The dock must exist by then: it is the pane's parent.
CScannerPane* CMainFrame::ScannerPane()
{
    if (m_pScannerPane != nullptr)
        return m_pScannerPane;
    m_pScannerPane = new CScannerPane(m_pScanResults, m_pScannerDock);
    m_pScannerDock->setWidget(m_pScannerPane);
    connect(m_pScannerPane, &CScannerPane::FirstScanRequested, this, [this] { StartScanPass(true); });
    connect(m_pScannerPane, &CScannerPane::NextScanRequested, this, [this] { StartScanPass(false); });
    connect(m_pScannerPane, &CScannerPane::CancelRequested, this, &CMainFrame::CancelScan);
    connect(m_pScannerPane, &CScannerPane::UndoRequested, this, &CMainFrame::UndoScan);
    connect(m_pScannerPane, &CScannerPane::NewScanRequested, this, &CMainFrame::NewScan);
    connect(m_pScannerPane, &CScannerPane::LabelRequested, this, &CMainFrame::LabelCandidate);
    connect(m_pScannerPane, &CScannerPane::GoTo, this, &CMainFrame::OnGoToMatch);
    // A new pane has missed the earlier updates, so it takes the current state at once.
    UpdateScannerUI();
    return m_pScannerPane;
}

void CMainFrame::OnViewScanner(bool bShow)
{
    // Built before it shows, so that it is laid out as it appears.
    if (bShow)
        ScannerPane();
    m_pScannerDock->setVisible(bShow);
    if (bShow)
        m_pScannerDock->raise();
    UpdateCommandUI();
}

// Can run before the dock or the pane exists: each part is skipped until its widget is there.
void CMainFrame::UpdateScannerUI()
{
    if (m_pScannerDock == nullptr)
        return;
    m_pCommands->Check(ID_VIEW_SCANNER, !m_pScannerDock->isHidden());
    if (m_pScannerPane == nullptr)
        return;
    // A pass reads the drive: not beside a script. The scanner is the worker's while it runs.
    const bool bBusy = IsScanRunning();
    // Busy is tested before the scanner is followed, so during a pass the pane is told 0 passes
    // and no undo.
    const int nPasses = !bBusy && m_pScanner ? m_pScanner->PassCount() : 0;
    m_pScannerPane->SetState(nPasses, !bBusy && m_pScanner && m_pScanner->CanUndo(), bBusy, !m_scriptRun.IsRunning());
}

void CMainFrame::StartScanPass(bool bFirst)
{
    if (IsScanRunning() || m_scriptRun.IsRunning())
        return;
    if (bFirst) {
        // The range as the pane names it.
        SRange range;
        CHexViewBase* pView = ActiveView();
        switch (ScannerPane()->RangeChoice()) {
        case CScannerPane::ERange::Region:
        case CScannerPane::ERange::Selection:
            // The window lends only its addresses; the pass reads the bytes from the drive, so a
            // snapshot's window will not do.
            if (pView == nullptr || !pView->Source()->IsLive()) {
                ScannerPane()->ShowStatus(tr("The scanner reads the drive: activate a window that shows it"), true);
                return;
            }
            if (ScannerPane()->RangeChoice() == CScannerPane::ERange::Region) {
                // SRange includes its last address and EndAddress is one past it: 0x8000 with end
                // 0x10000 gives 0x8000 to 0xFFFF.
                range = {pView->Source()->BaseAddress(), pView->Source()->EndAddress() - 1};
            } else if (!pView->SelectedRange(range.nStart, range.nEnd)) {
                ScannerPane()->ShowStatus(tr("The active window has no selection"), true);
                return;
            }
            break;
        case CScannerPane::ERange::Addresses: {
            SRangeInput input;
            input.op = EDriveOperation::Download;
            input.strStart = ScannerPane()->StartText();
            SetRangeEnd(input, ScannerPane()->EndText());
            SRefusal refusal;
            if (CheckRange(input, range, &refusal) != STATUS_OK) {
                // A refusal without a reason of its own is shown as its status's general text.
                ScannerPane()->ShowStatus(refusal.strReason.isEmpty() ? StatusText(refusal.status).trimmed()
                                                                        : refusal.strReason,
                                           true);
                return;
            }
            break;
        }
        }
        const std::optional<SValueType> type = ParseValueType(ScannerPane()->TypeText());
        if (!type)
            return;
        // Replaces the scanner with its passes and undo steps. It is shared because the worker's
        // job holds it too.
        m_pScanner = std::make_shared<CChangeScanner>(SScanSetup{range.nStart, range.nEnd, *type, ScannerPane()->Aligned()});
        m_pScanResults->Clear();
    }
    // Reached with no scanner when a next pass is asked for before a first.
    if (!m_pScanner)
        return;
    QString strWhy;
    // Taken from the scanner, not the pane, so a type changed in the pane between passes does not
    // alter how a next pass reads its values.
    const SValueType type = m_pScanner->Setup().type;
    const std::optional<SScanStep> step = bFirst ? ScannerPane()->FirstStep(type, &strWhy)
                                                 : ScannerPane()->NextStep(type, &strWhy);
    if (!step) {
        ScannerPane()->ShowStatus(strWhy, true);
        return;
    }
    // FinishScan compares against this: 2 before and 3 after is a pass that counted, 2 and 2 one
    // cut short.
    m_nScanPassesBefore = m_pScanner->PassCount();
    ScannerPane()->ShowStatus(tr("Pass %1\u2026").arg(m_nScanPassesBefore + 1));
    // A token cancelled in the last pass would stop this one at once, so each pass gets its own.
    m_scanCancel = CCancelToken();
    SScanJob job{m_pScanner, *step, m_scanCancel, std::make_shared<CRoutedSink>(m_pReports), m_link.Controllers()};
    m_pScanThread = std::make_unique<std::thread>(ScanThreadProc, std::move(job));
    UpdateCommandUI();
}

// Only asks. The worker ends by itself and FinishScan joins it; EndScan is the one that waits.
void CMainFrame::CancelScan()
{
    if (IsScanRunning())
        m_scanCancel.Cancel();
}

void CMainFrame::EndScan()
{
    if (!IsScanRunning())
        return;
    m_scanCancel.Cancel();
    m_pScanThread->join();
    m_pScanThread.reset();
}

void CMainFrame::FinishScan()
{
    // Finished is the worker's last call: the join is short. Gone already when the window
    // ended the pass itself.
    if (!IsScanRunning())
        return;
    // The join comes before the scanner is read, as the worker may be changing it until then.
    m_pScanThread->join();
    m_pScanThread.reset();
    // Only a pass that read its whole range counted; one cut short leaves the candidates.
    const bool bCounted = m_pScanner->PassCount() != m_nScanPassesBefore;
    m_pScanResults->ShowCandidates(*m_pScanner);
    // Writes the status line, so the cut-short message must come after it to stay visible.
    ShowScanCount();
    if (!bCounted)
        ScannerPane()->ShowStatus(tr("Pass cut short: the candidates are as they were"), true);
    UpdateCommandUI();
}

void CMainFrame::ShowScanCount()
{
    if (!m_pScanner || m_pScanner->PassCount() == 0) {
        ScannerPane()->ShowStatus(QString());
        return;
    }
    const std::uint64_t nCount = m_pScanner->CandidateCount();
    QString strText = (nCount == 1 ? tr("Pass %1: %2 candidate") : tr("Pass %1: %2 candidates"))
                          .arg(m_pScanner->PassCount())
                          .arg(GroupedCount(nCount));
    if (nCount > CScanResults::MAX_ROWS)
        strText += tr(" (listed at %1 or fewer)").arg(GroupedCount(CScanResults::MAX_ROWS));
    ScannerPane()->ShowStatus(strText);
}

void CMainFrame::UndoScan()
{
    // Undo is called last, once no worker holds the scanner; when it returns false the rows and
    // the count stay as shown.
    if (IsScanRunning() || !m_pScanner || !m_pScanner->Undo())
        return;
    m_pScanResults->ShowCandidates(*m_pScanner);
    ShowScanCount();
    UpdateCommandUI();
}

void CMainFrame::NewScan()
{
    if (IsScanRunning())
        return;
    // Without a scanner a next pass is refused, so the scan has to begin again with a first one.
    m_pScanner.reset();
    m_pScanResults->Clear();
    ShowScanCount();
    UpdateCommandUI();
}

void CMainFrame::LabelCandidate(std::uint32_t nAddress, std::uint32_t nLength)
{
    SLabel label;
    label.nAddress = nAddress;
    label.nLength = nLength;
    if (m_pScanner)
        label.type = m_pScanner->Setup().type;
    // exec runs an event loop in which the parent, and the dialog with it, can be destroyed; the
    // QPointer is then null and the delete does nothing.
    QPointer<CLabelDlg> pDlg = new CLabelDlg(m_pLabels, QString(), this);
    pDlg->SetLabel(label);
    pDlg->exec();
    delete pDlg;
}
