// The main frame's watch list: the Watch pane, the sampler on its worker, entries added from
// the active view or typed, an edited value written and a frozen one rewritten at every
// sample (RAM only, the write bar's checks), and the list kept in its watch file beside the
// labels file.

#include "app/MainFrame.h"

#include "app/FrameCommands.h"
#include "app/WatchDock.h"
#include "drive/ActivityLog.h"
#include "drive/DriveLink.h"
#include "drive/LabelSet.h"
#include "drive/ReportRelay.h"
#include "drive/WatchFile.h"
#include "drive/WatchRelay.h"
#include "res/Menus.h"
#include "views/HexViewBase.h"
#include "views/WatchListModel.h"

#include <QFileInfo>
#include <QLineEdit>

void CMainFrame::CreateWatchDock()
{
    m_pWatchModel = new CWatchListModel(this);
    m_pWatchFreezes = std::make_shared<CWatchFreezes>();
    m_pWatchDock = new CWatchDock(m_pWatchModel, this);
    addDockWidget(Qt::RightDockWidgetArea, m_pWatchDock);
    m_pWatchDock->hide();
    connect(m_pWatchDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_pWatchDock, &CWatchDock::AddRequested, this, &CMainFrame::AddWatch);
    connect(m_pWatchDock, &CWatchDock::RemoveRequested, this, [this](int nRow) {
        EditWatchList([&] { m_pWatchModel->Remove(nRow); });
    });
    connect(m_pWatchDock, &CWatchDock::StartRequested, this, &CMainFrame::StartWatch);
    connect(m_pWatchDock, &CWatchDock::StopRequested, this, &CMainFrame::EndWatch);
    connect(m_pWatchDock, &CWatchDock::PlotRequested, this, &CMainFrame::OpenWatchPlot);
    connect(m_pWatchDock, &CWatchDock::SampleTaken, this, &CMainFrame::PlotWatchSample);
    connect(m_pWatchModel, &CWatchListModel::WriteRequested, this, &CMainFrame::WriteWatchValue);
    connect(m_pWatchModel, &CWatchListModel::FreezeRequested, this, &CMainFrame::FreezeWatchValue);
}

void CMainFrame::OnViewWatch(bool bShow)
{
    m_pWatchDock->setVisible(bShow);
    if (bShow)
        m_pWatchDock->raise();
    UpdateCommandUI();
}

void CMainFrame::UpdateWatchUI()
{
    if (m_pWatchDock == nullptr)
        return;
    m_pCommands->Check(ID_VIEW_WATCH, !m_pWatchDock->isHidden());
    // Edit and Freeze write to the drive: not beside a script.
    m_pWatchModel->SetWritesAllowed(!m_scriptRun.IsRunning());
    if (m_scriptRun.IsRunning() && m_pWatchFreezes->EndAll()) {
        m_pWatchModel->ClearFreezes();
        m_pActivityLog->AddNote(tr("Freezes ended: a script runs"));
    }
}

void CMainFrame::AddWatch(const QString& strText, bool bHex)
{
    QString strWhy;
    std::optional<SWatchEntry> entry = ParseWatchEntry(strText, m_pLabels, &strWhy);
    if (entry) {
        entry->bHex = bHex;
        EditWatchList([&] {
            if (!m_pWatchModel->Add(*entry, &strWhy))
                entry.reset();
        });
    }
    if (!entry) {
        m_pWatchDock->ShowStatus(strWhy, true);
        return;
    }
    m_pWatchDock->ShowStatus(QString());
    m_pWatchDock->EntryEdit()->clear();
}

void CMainFrame::WatchAtActiveView()
{
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr)
        return;
    // The selection as one value when it is 1, 2 or 4 bytes long, else the caret's byte.
    std::uint32_t nFirst = pView->CaretAddress();
    std::uint32_t nLast = nFirst;
    if (!pView->SelectedRange(nFirst, nLast) || (nLast - nFirst != 1 && nLast - nFirst != 3))
        nLast = nFirst;
    const QString strType = nLast == nFirst ? QStringLiteral("u8") : nLast - nFirst == 1 ? QStringLiteral("u16")
                                                                                          : QStringLiteral("u32");
    OnViewWatch(true);
    AddWatch(QString::asprintf("0x%X:", nFirst) + strType, false);
}

void CMainFrame::EditWatchList(const std::function<void()>& change)
{
    // The sampler reads the list it was given: it starts again over the new one, without
    // freezes, whose rows may have moved.
    const bool bWasRunning = IsWatchRunning();
    EndWatch();
    if (m_pWatchFreezes->EndAll()) {
        m_pWatchModel->ClearFreezes();
        m_pActivityLog->AddNote(tr("Freezes ended: the watch list changed"));
    }
    change();
    // Rows may have moved: the plot starts again over the whole list.
    if (m_pPlotWindow != nullptr) {
        std::vector<int> rows(std::size_t(m_pWatchModel->Count()));
        for (std::size_t n = 0; n < rows.size(); ++n)
            rows[n] = int(n);
        SetPlotRows(std::move(rows));
    }
    SaveWatchList();
    if (bWasRunning && m_pWatchModel->Count() > 0)
        StartWatch();
}

void CMainFrame::StartWatch()
{
    if (IsWatchRunning() || m_pWatchModel->Count() == 0)
        return;
    m_pWatchModel->ResetStatistics();
    m_watchCancel = CCancelToken();
    auto pRelay = std::make_shared<CWatchRelay>(std::make_shared<CRoutedSink>(m_pReports));
    connect(pRelay.get(), &CWatchRelay::SampleTaken, m_pWatchDock, &CWatchDock::ShowSample, Qt::QueuedConnection);
    connect(pRelay.get(), &CWatchRelay::RateReported, m_pWatchDock, &CWatchDock::ShowRate, Qt::QueuedConnection);
    connect(pRelay.get(), &CWatchRelay::FreezesStopped, this, [this] {
        m_pWatchModel->ClearFreezes();
        m_pActivityLog->AddNote(tr("Freezes ended: the link failed"));
    }, Qt::QueuedConnection);
    SWatchJob job;
    job.entries = m_pWatchModel->Entries();
    job.fRateHz = m_pWatchDock->Rate();
    job.cancel = m_watchCancel;
    job.pSink = pRelay;
    job.pLink = m_link.Controllers();
    job.pFreezes = m_pWatchFreezes;
    m_pWatchThread = std::make_unique<std::thread>(WatchThreadProc, std::move(job));
    m_pWatchDock->SetRunning(true);
}

void CMainFrame::EndWatch()
{
    if (!IsWatchRunning())
        return;
    m_watchCancel.Cancel();
    m_pWatchThread->join();
    m_pWatchThread.reset();
    // Its Finished is still on its way: it must not end a run started after this one.
    ++m_nStaleWatchFinishes;
    m_pWatchDock->SetRunning(false);
}

void CMainFrame::FinishWatch()
{
    // Finished is the sampler's last call; that of a run the frame stopped itself comes after
    // the frame joined it, perhaps once a new run started.
    if (m_nStaleWatchFinishes > 0) {
        --m_nStaleWatchFinishes;
        return;
    }
    if (!IsWatchRunning())
        return;
    m_pWatchThread->join();
    m_pWatchThread.reset();
    m_pWatchDock->SetRunning(false);
}

void CMainFrame::WriteWatchValue(int nRow, const QString& strValue)
{
    if (m_scriptRun.IsRunning() || nRow < 0 || nRow >= m_pWatchModel->Count())
        return;
    std::vector<SDriveWrite> writes;
    SRefusal refusal;
    if (CheckWatchWrite(m_pWatchModel->Entry(nRow), strValue, writes, &refusal) != STATUS_OK) {
        m_pReports->Refused(refusal);
        m_pWatchDock->ShowStatus(refusal.strReason, true);
        return;
    }
    DriveLink().Memory().WithPreamble([&](CUsbController& controller, CDriveMemory::Lock&) {
        for (const SDriveWrite& write : writes)
            controller.WriteMemory(write.nAddress, write.nValue, write.nWidth);
    });
    InvalidateAllViews();
}

void CMainFrame::FreezeWatchValue(int nRow, bool bFreeze, const QString& strValue)
{
    if (nRow < 0 || nRow >= m_pWatchModel->Count())
        return;
    const QString strName = m_pWatchModel->Entry(nRow).Name();
    if (!bFreeze) {
        m_pWatchFreezes->Clear(std::size_t(nRow));
        m_pWatchModel->SetFrozen(nRow, false);
        m_pActivityLog->AddNote(tr("Freeze of %1 stopped").arg(strName));
        return;
    }
    if (m_scriptRun.IsRunning())
        return;
    std::vector<SDriveWrite> writes;
    SRefusal refusal;
    if (CheckWatchWrite(m_pWatchModel->Entry(nRow), strValue, writes, &refusal) != STATUS_OK) {
        m_pReports->Refused(refusal);
        m_pWatchDock->ShowStatus(refusal.strReason, true);
        return;
    }
    m_pWatchFreezes->Set(std::size_t(nRow), std::move(writes));
    m_pWatchModel->SetFrozen(nRow, true);
    m_pActivityLog->AddNote(tr("Freeze of %1 at %2 started").arg(strName, strValue));
}

void CMainFrame::SaveWatchList()
{
    if (m_strLabelsPath.isEmpty())
        return;
    QString strWhy;
    if (!WriteWatchFile(WatchFileFor(m_strLabelsPath), m_pWatchModel->Entries(), &strWhy))
        m_pReports->Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, strWhy});
}

void CMainFrame::OpenWatchList()
{
    // A labels file without a watch list beside it has none yet.
    const QString strPath = WatchFileFor(m_strLabelsPath);
    if (m_strLabelsPath.isEmpty() || !QFileInfo::exists(strPath))
        return;
    const SWatchRead read = ReadWatchFile(strPath);
    if (!read.IsOk()) {
        m_pReports->Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, read.strError});
        return;
    }
    EndWatch();
    m_pWatchFreezes->EndAll();
    m_pWatchModel->SetAll(read.entries);
}
