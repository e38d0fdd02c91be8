// The main frame's search: the find bar under the view windows, the search worker it starts
// and the Results pane that Find all fills.

#include "app/MainFrame.h"

#include "app/ChildFrame.h"
#include "app/FindBar.h"
#include "app/ResultsDock.h"
#include "drive/ActivityLog.h"
#include "drive/MemoryMap.h"
#include "drive/ReportRelay.h"
#include "res/Menus.h"
#include "views/FindResults.h"
#include "views/HexViewBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Bytes shown either side of a match in the Results pane.
constexpr std::uint32_t kContextBytes = 4;

} // namespace

QWidget* CMainFrame::CreateCentralBox()
{
    auto* pCentral = new QWidget(this);
    m_pCentralLayout = new QVBoxLayout(pCentral);
    m_pCentralLayout->setContentsMargins(0, 0, 0, 0);
    m_pCentralLayout->setSpacing(0);
    m_pCentralLayout->addWidget(m_pMdiArea, 1);
    // Esc stops a running search wherever the focus is; idle, the key is the views' own.
    m_pFindStop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_pFindStop->setEnabled(false);
    connect(m_pFindStop, &QShortcut::activated, this, &CMainFrame::CancelFind);
    return pCentral;
}

CFindBar* CMainFrame::FindBar()
{
    if (m_pFindBar != nullptr)
        return m_pFindBar;
    m_pFindBar = new CFindBar(centralWidget());
    m_pCentralLayout->addWidget(m_pFindBar);
    m_pFindBar->hide();
    connect(m_pFindBar, &CFindBar::NextRequested, this, [this] { OnFindStep(EFindDirection::Forward); });
    connect(m_pFindBar, &CFindBar::PreviousRequested, this, [this] { OnFindStep(EFindDirection::Backward); });
    connect(m_pFindBar, &CFindBar::FindAllRequested, this, &CMainFrame::OnFindAll);
    connect(m_pFindBar, &CFindBar::CancelRequested, this, &CMainFrame::CancelFind);
    connect(m_pFindBar, &CFindBar::Closed, this, [this] {
        if (CHexViewBase* pView = ActiveView())
            pView->setFocus();
    });
    connect(m_pFindBar, &CFindBar::BusyChanged, m_pFindStop, &QShortcut::setEnabled);
    UpdateCommandUI();
    return m_pFindBar;
}

void CMainFrame::ShowResultsDock()
{
    if (m_pResultsDock->isHidden()) {
        ShowDock(m_pResultsDock, true, 8);
        // Beside the Labels or the Log pane it gets half the width, not what is left over.
        resizeDocks({m_pResultsDock}, {width() / 2}, Qt::Horizontal);
    }
    m_pResultsDock->raise();
}

void CMainFrame::OnFind()
{
    if (ActiveView() == nullptr || m_scriptRun.IsRunning())
        return;
    FindBar()->Open();
}

void CMainFrame::OnFindStep(EFindDirection direction)
{
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr || m_scriptRun.IsRunning() || IsFindRunning())
        return;
    // F3 before anything was asked opens the bar to ask.
    if (FindBar()->isHidden() || FindBar()->Query().strText.isEmpty()) {
        FindBar()->Open();
        if (FindBar()->Query().strText.isEmpty())
            return;
    }
    SFindJob job;
    job.direction = direction;
    const std::shared_ptr<CByteSource>& pSource = pView->Source();
    job.ranges.push_back({pSource->BaseAddress(), pSource->EndAddress() - 1});
    // Forward starts after a selection that starts at the caret (the match found last, so
    // that repeating moves on), else at the caret; backward finds what starts before it.
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    const std::uint32_t nCaret = pView->CaretAddress();
    job.nFrom = nCaret;
    if (direction == EFindDirection::Forward && pView->SelectedRange(nFirst, nLast) && nFirst == nCaret)
        job.nFrom = nCaret + 1 < pSource->EndAddress() ? nCaret + 1 : pSource->BaseAddress();
    StartFind(std::move(job), pView);
}

void CMainFrame::OnFindAll()
{
    CHexViewBase* pView = ActiveView();
    if (m_scriptRun.IsRunning() || IsFindRunning())
        return;
    SFindJob job;
    job.direction = EFindDirection::All;
    if (FindBar()->AllRegions()) {
        for (const SMemoryWindow& window : {WINDOW_RAM_INTERNAL, WINDOW_ROM, WINDOW_RAM_EXTERNAL})
            job.ranges.push_back({window.nFirst, window.nLast});
    } else if (pView != nullptr) {
        job.ranges.push_back({pView->Source()->BaseAddress(), pView->Source()->EndAddress() - 1});
    } else {
        return;
    }
    StartFind(std::move(job), pView);
}

bool CMainFrame::StartFind(SFindJob job, CHexViewBase* pView)
{
    QString strWhy;
    if (!ParseFindQuery(FindBar()->Query(), job.pattern, &strWhy)) {
        // A pattern's fault is the user's to fix in the bar: said there and kept in the log.
        FindBar()->ShowMessage(strWhy, true);
        m_pActivityLog->AddNote(strWhy);
        return false;
    }
    if (pView != nullptr && !pView->Source()->IsLive() && job.direction != EFindDirection::All) {
        FindBar()->ShowMessage(tr("Find searches the drive's memory; this window shows other bytes"), true);
        return false;
    }
    FindBar()->ShowMessage(QString());
    m_findCancel = CCancelToken();
    m_pFindReport = std::make_shared<SFindReport>();
    m_findDirection = job.direction;
    m_nFindLength = static_cast<std::uint32_t>(job.pattern.Size());
    m_pFindView = pView;
    job.nContext = kContextBytes;
    job.cancel = m_findCancel;
    job.pReport = m_pFindReport;
    job.pSink = std::make_shared<CRoutedSink>(m_pReports);
    job.pLink = m_link.Controllers();
    m_pFindThread = std::make_unique<std::thread>(FindThreadProc, std::move(job));
    UpdateCommandUI();
    return true;
}

void CMainFrame::CancelFind()
{
    if (IsFindRunning())
        m_findCancel.Cancel();
}

void CMainFrame::EndFind()
{
    if (!IsFindRunning())
        return;
    m_findCancel.Cancel();
    m_pFindThread->join();
    m_pFindThread.reset();
}

void CMainFrame::FinishFind()
{
    // Finished is the worker's last call: the join is short. Gone already when the window
    // ended the search itself.
    if (!IsFindRunning())
        return;
    m_pFindThread->join();
    m_pFindThread.reset();
    UpdateCommandUI();
    const SFindReport report = *m_pFindReport;
    if (m_findDirection == EFindDirection::All) {
        FillFindResults(report);
        if (!report.matches.empty())
            ShowResultsDock();
    }
    QString strMessage;
    if (!report.bComplete) {
        strMessage = tr("search stopped at 0x%1").arg(QString::number(report.nStoppedAt, 16).toUpper());
    } else if (report.matches.empty()) {
        strMessage = tr("not found");
    } else if (m_findDirection == EFindDirection::All) {
        strMessage = report.matches.size() == 1 ? tr("1 match") : tr("%1 matches").arg(report.matches.size());
    } else {
        const std::uint32_t nAddress = report.matches.front();
        if (m_pFindView)
            m_pFindView->SelectRange(nAddress, nAddress + std::max<std::uint32_t>(1, m_nFindLength) - 1);
        strMessage = QString::asprintf("0x%X", unsigned(nAddress));
        if (report.bWrapped) {
            strMessage += QLatin1String("  ")
                          + (m_findDirection == EFindDirection::Forward ? tr("wrapped: found from the region's start")
                                                                       : tr("wrapped: found from the region's end"));
        }
    }
    FindBar()->ShowMessage(strMessage, !report.bComplete);
}

void CMainFrame::FillFindResults(const SFindReport& report)
{
    std::vector<SFindResultRow> rows;
    rows.reserve(report.matches.size());
    const std::uint32_t nLength = std::max<std::uint32_t>(1, m_nFindLength);
    for (std::size_t i = 0; i < report.matches.size(); ++i) {
        SFindResultRow row;
        row.nAddress = report.matches[i];
        row.nLength = nLength;
        // The search kept what it read around each match; what it did not read shows "??".
        if (i < report.around.size()) {
            const SFindBytes& around = report.around[i];
            const std::uint64_t nOffset = std::uint64_t(row.nAddress) - around.nAt;
            if (row.nAddress >= around.nAt && nOffset + nLength <= around.bytes.size()) {
                const auto itMatch = around.bytes.begin() + std::ptrdiff_t(nOffset);
                row.before.assign(around.bytes.begin(), itMatch);
                row.match.assign(itMatch, itMatch + nLength);
                row.after.assign(itMatch + nLength, around.bytes.end());
            }
        }
        rows.push_back(std::move(row));
    }
    m_pFindResults->SetRows(std::move(rows));
}

void CMainFrame::OnGoToMatch(std::uint32_t nFirst, std::uint32_t nLast)
{
    // The active window when it shows the match, else the first that does.
    QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow* pWindow : std::as_const(windows)) {
        auto* pChild = qobject_cast<CChildFrame*>(pWindow);
        CHexViewBase* pView = pChild != nullptr ? pChild->View() : nullptr;
        if (pView == nullptr || !pView->Source()->IsLive() || nFirst < pView->Source()->BaseAddress()
            || nLast >= pView->Source()->EndAddress())
            continue;
        m_pMdiArea->setActiveSubWindow(pChild);
        pView->SelectRange(nFirst, nLast);
        pView->setFocus();
        return;
    }
    FindBar()->ShowMessage(tr("no window shows 0x%1").arg(nFirst, 0, 16).toUpper().replace(QLatin1String("0X"), QLatin1String("0x")), true);
}
