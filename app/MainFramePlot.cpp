// The main frame's Plot window: the watch entries chosen in the Watch pane against time, fed
// by the samples the pane shows. The sampler's clock starts at 0 with each run; the plot's
// time goes on, with a gap where a run ended.

#include "app/MainFrame.h"

#include "app/WatchDock.h"
#include "views/PlotWindow.h"
#include "views/WatchListModel.h"

void CMainFrame::OpenWatchPlot()
{
    if (m_pPlotWindow == nullptr) {
        m_pPlotWindow = new CPlotWindow(this);
        m_pPlotWindow->setWindowTitle(tr("Plot"));
    }
    SetPlotRows(m_pWatchDock->ChosenRows());
    m_pPlotWindow->show();
    m_pPlotWindow->raise();
    m_pPlotWindow->activateWindow();
}

void CMainFrame::SetPlotRows(std::vector<int> rows)
{
    if (m_pPlotWindow == nullptr)
        return;
    m_plotRows = std::move(rows);
    const QStringList all = m_pWatchDock->EntryNames();
    QStringList names;
    for (const int nRow : m_plotRows)
        names.push_back(nRow < all.size() ? all[nRow] : QString());
    m_pPlotWindow->SetTraces(names);
    m_fPlotOffset = 0;
}

void CMainFrame::PlotWatchSample(double tSeconds, const std::vector<std::optional<std::int64_t>>& values)
{
    if (m_pPlotWindow == nullptr)
        return;
    // A time before the recording's last is a new run's clock: the plot goes on after a gap.
    const CPlotRecording& recording = m_pPlotWindow->Recording();
    if (recording.SampleCount() > 0) {
        const double tLast = recording.Time(recording.SampleCount() - 1);
        if (tSeconds + m_fPlotOffset < tLast) {
            if (!recording.IsGap(recording.SampleCount() - 1))
                m_pPlotWindow->AddGap(tLast);
            m_fPlotOffset = tLast - tSeconds;
        }
    }
    if (values.empty()) {
        m_pPlotWindow->AddGap(tSeconds + m_fPlotOffset);
        return;
    }
    std::vector<std::optional<double>> chosen;
    chosen.reserve(m_plotRows.size());
    for (const int nRow : m_plotRows) {
        if (nRow < int(values.size()) && values[std::size_t(nRow)])
            chosen.push_back(double(*values[std::size_t(nRow)]));
        else
            chosen.push_back(std::nullopt);
    }
    m_pPlotWindow->AddSample(tSeconds + m_fPlotOffset, chosen);
}
