/*
 * Shows recorded traces against time, following the newest sample or holding still when paused,
 * and exports them as CSV or PNG. A sample goes into the recording, then into the graphs, and sets
 * m_bDirty; the timer later calls Refresh, which sets the time range, fits the value axes,
 * rewrites the legend and replots. The graphs, their normalising axes and m_unitOf share the trace
 * index, so BuildAxes rebuilds them together whenever the traces change. m_bSettingRange separates
 * range changes made by the code from the user's, which pause the plot.
 */
#include "views/PlotWindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultWindow = 10.0;
constexpr int kFrameMs = 33;  // new samples are drawn at most 30 times a second

// Pads a fitted range by a twentieth each side; a flat line gets a unit around it.
QCPRange Padded(QCPRange range)
{
    // A range of 0 to 20 becomes -1 to 21, and a flat line at 5 becomes 4.5 to 5.5.
    const double size = range.size();
    if (size <= 0)
        return QCPRange(range.lower - 0.5, range.upper + 0.5);
    return QCPRange(range.lower - size / 20, range.upper + size / 20);
}

} // namespace

CPlotWindow::CPlotWindow(QWidget* pParent) : QWidget(pParent, Qt::Window)
{
    setObjectName(QStringLiteral("plotWindow"));
    setWindowTitle(tr("Plot"));

    m_pButtonPause = new QToolButton(this);
    m_pButtonPause->setText(tr("&Pause"));
    m_pButtonPause->setCheckable(true);
    connect(m_pButtonPause, &QToolButton::toggled, this, [this](bool bOn) { SetPaused(bOn); });
    m_pSpinWindow = new QDoubleSpinBox(this);
    m_pSpinWindow->setRange(0.1, 86400.0);
    m_pSpinWindow->setDecimals(1);
    m_pSpinWindow->setSuffix(tr(" s"));
    // Set before the signal is connected: the handler calls Refresh, which needs the plot created
    // further down.
    m_pSpinWindow->setValue(kDefaultWindow);
    connect(m_pSpinWindow, &QDoubleSpinBox::valueChanged, this, [this] {
        m_bDirty = true;
        Refresh();
    });
    auto* pLabelWindow = new QLabel(tr("&Window:"), this);
    pLabelWindow->setBuddy(m_pSpinWindow);
    m_pCheckNormalise = new QCheckBox(tr("&Normalised"), this);
    connect(m_pCheckNormalise, &QCheckBox::toggled, this, [this](bool bOn) { SetNormalised(bOn); });

    auto* pButtonExport = new QToolButton(this);
    pButtonExport->setText(tr("&Export"));
    pButtonExport->setPopupMode(QToolButton::InstantPopup);
    auto* pMenu = new QMenu(pButtonExport);
    pMenu->addAction(tr("Visible Span as CSV…"), this, [this] { AskAndExport(false, EPlotSpan::Visible); });
    pMenu->addAction(tr("Whole Recording as CSV…"), this, [this] { AskAndExport(false, EPlotSpan::Whole); });
    pMenu->addSeparator();
    pMenu->addAction(tr("Visible Span as PNG…"), this, [this] { AskAndExport(true, EPlotSpan::Visible); });
    pMenu->addAction(tr("Whole Recording as PNG…"), this, [this] { AskAndExport(true, EPlotSpan::Whole); });
    pButtonExport->setMenu(pMenu);
    m_pLabelCursor = new QLabel(this);

    auto* pBar = new QHBoxLayout;
    pBar->addWidget(m_pButtonPause);
    pBar->addWidget(pLabelWindow);
    pBar->addWidget(m_pSpinWindow);
    pBar->addWidget(m_pCheckNormalise);
    pBar->addWidget(pButtonExport);
    pBar->addWidget(m_pLabelCursor, 1);

    m_pPlot = new QCustomPlot(this);
    m_pPlot->setMinimumSize(320, 200);
    m_pPlot->setNotAntialiasedElements(QCP::aeAll);
    m_pPlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // The mouse moves only the time axis. Refresh fits the value axes itself and would undo a
    // vertical drag or zoom.
    m_pPlot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_pPlot->axisRect()->setRangeZoom(Qt::Horizontal);
    m_pPlot->axisRect()->setRangeDragAxes({m_pPlot->xAxis}, {});
    m_pPlot->axisRect()->setRangeZoomAxes({m_pPlot->xAxis}, {});
    m_pPlot->xAxis->setLabel(tr("time (s)"));
    m_pPlot->legend->setVisible(true);
    m_pPlot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    m_pCursorLine = new QCPItemStraightLine(m_pPlot);
    m_pCursorLine->setVisible(false);
    // QCPAxis has two rangeChanged signals, so the overload must be named.
    connect(m_pPlot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &CPlotWindow::OnTimeRangeChanged);
    connect(m_pPlot, &QCustomPlot::mousePress, this, &CPlotWindow::OnPlotPress);
    connect(m_pPlot, &QCustomPlot::mouseRelease, this, &CPlotWindow::OnPlotRelease);

    m_pLabelStatus = new QLabel(this);
    m_pLabelStatus->setWordWrap(true);
    m_pLabelStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pBar);
    pLayout->addWidget(m_pPlot, 1);
    pLayout->addWidget(m_pLabelStatus);
    resize(900, 520);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kFrameMs);
    // A hidden window draws nothing; what came meanwhile is drawn when it shows.
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        if (m_bDirty && isVisible())
            Refresh();
    });
    m_pTimer->start();
    // This comes last because it runs BuildAxes and Refresh, which use the button, spin box, check
    // box, plot, cursor line and cursor label made above.
    SetTraces({});
}

CPlotWindow::~CPlotWindow() = default;

void CPlotWindow::SetTraces(const QStringList& names, const QStringList& units)
{
    std::vector<SPlotTrace> traces;
    for (qsizetype i = 0; i < names.size(); ++i)
        traces.push_back({names[i], i < units.size() ? units[i] : QString()});
    // The recording takes the traces first, since BuildAxes reads names, units and count from it.
    // Its drop count restarts at zero, so m_nDropped must too.
    m_recording.SetTraces(std::move(traces));
    m_nDropped = 0;
    m_cursorTime.reset();
    BuildAxes();
    SetPaused(false);
    m_bDirty = true;
    Refresh();
}

// Every trace has a graph, its unit's axis and a hidden axis of its own that normalises it;
// the graph draws on one of the two.
void CPlotWindow::BuildAxes()
{
    // Graphs refer to the axes removed next, so they go first.
    m_pPlot->clearGraphs();
    QCPAxisRect* pRect = m_pPlot->axisRect();
    for (QCPAxis* pAxis : m_normAxes)
        pRect->removeAxis(pAxis);
    // Entry 0 is the plot's own yAxis, which is kept and reused for the first unit.
    for (std::size_t i = 1; i < m_unitAxes.size(); ++i)
        pRect->removeAxis(m_unitAxes[i]);
    if (m_pNormScale != nullptr)
        pRect->removeAxis(m_pNormScale);
    m_graphs.clear();
    m_normAxes.clear();
    m_unitOf.clear();
    m_unitAxes = {m_pPlot->yAxis};
    QStringList units;
    // A unit has the same index in units and in m_unitAxes. Units V, A, V give two axes, with V on
    // yAxis and A on the right, and m_unitOf becomes 0, 1, 0.
    for (const SPlotTrace& trace : m_recording.Traces()) {
        qsizetype nUnit = units.indexOf(trace.strUnit);
        if (nUnit < 0) {
            nUnit = units.size();
            units << trace.strUnit;
            // Alternating sides: the second unit's axis on the right, then left again.
            if (nUnit > 0)
                m_unitAxes.push_back(pRect->addAxis(nUnit % 2 != 0 ? QCPAxis::atRight : QCPAxis::atLeft));
        }
        m_unitOf.push_back(static_cast<std::size_t>(nUnit));
    }
    // Without traces there is still yAxis but no unit, hence the size test before the label is
    // looked up.
    for (std::size_t i = 0; i < m_unitAxes.size(); ++i)
        m_unitAxes[i]->setLabel(i < std::size_t(units.size()) && !units[qsizetype(i)].isEmpty() ? units[qsizetype(i)] : tr("value"));
    m_pNormScale = pRect->addAxis(QCPAxis::atLeft);
    m_pNormScale->setLabel(tr("normalised"));
    // The margins match those of Padded: on its own axis a trace's lowest value lines up with 0 on
    // this scale and its highest with 1. A flat trace lies at 0.5.
    m_pNormScale->setRange(-0.05, 1.05);
    for (std::size_t i = 0; i < m_recording.TraceCount(); ++i) {
        QCPAxis* pNorm = pRect->addAxis(QCPAxis::atRight);
        pNorm->setVisible(false);
        m_normAxes.push_back(pNorm);
        QCPGraph* pGraph = m_pPlot->addGraph(m_pPlot->xAxis, m_bNormalised ? pNorm : m_unitAxes[m_unitOf[i]]);
        pGraph->setAdaptiveSampling(true);
        m_graphs.push_back(pGraph);
    }
    // Applies the current mode to the new axes and graphs; the colours follow because new axes
    // start with the library's own pens.
    SetNormalised(m_bNormalised);
    ApplyColors();
}

// Must run again after the graphs or axes are rebuilt, as pens belong to those objects. It asks
// for one trace colour per graph, so the index in the loop over the graphs holds. It only marks
// the plot dirty; the redraw is left to the caller or the timer.
void CPlotWindow::ApplyColors()
{
    m_colors = PlotColors(palette(), m_graphs.size());
    m_pPlot->setBackground(m_colors.base);
    m_pPlot->axisRect()->setBackground(m_colors.base);
    const QPen textPen(m_colors.text);
    for (QCPAxis* pAxis : m_pPlot->axisRect()->axes()) {
        pAxis->setBasePen(textPen);
        pAxis->setTickPen(textPen);
        pAxis->setSubTickPen(textPen);
        pAxis->setTickLabelColor(m_colors.text);
        pAxis->setLabelColor(m_colors.text);
        pAxis->grid()->setPen(QPen(m_colors.grid, 0, Qt::DotLine));
        pAxis->grid()->setZeroLinePen(QPen(m_colors.grid));
    }
    m_pPlot->legend->setBrush(m_colors.base);
    m_pPlot->legend->setTextColor(m_colors.text);
    m_pPlot->legend->setBorderPen(QPen(m_colors.grid));
    for (std::size_t i = 0; i < m_graphs.size(); ++i)
        m_graphs[i]->setPen(QPen(m_colors.traces[i], 1));
    m_pCursorLine->setPen(QPen(m_colors.cursor, 1, Qt::DashLine));
    m_bDirty = true;
}

void CPlotWindow::changeEvent(QEvent* pEvent)
{
    // A palette change may arrive before the constructor has made the plot.
    if (pEvent->type() == QEvent::PaletteChange && m_pPlot != nullptr) {
        ApplyColors();
        Refresh();
    }
    QWidget::changeEvent(pEvent);
}

void CPlotWindow::AddSample(double tSeconds, const std::vector<std::optional<double>>& values)
{
    // A sample the recording refuses must not reach the graphs either, or the drawn lines and the
    // exported data would differ.
    if (!m_recording.AddSample(tSeconds, values))
        return;
    for (std::size_t i = 0; i < m_graphs.size(); ++i) {
        const std::optional<double> value = i < values.size() ? values[i] : std::nullopt;
        // NaN breaks the graph's line.
        m_graphs[i]->addData(tSeconds, value ? *value : qQNaN());
    }
    // The graphs keep what the recording keeps.
    if (m_recording.DroppedCount() != m_nDropped) {
        m_nDropped = m_recording.DroppedCount();
        for (QCPGraph* pGraph : m_graphs)
            pGraph->data()->removeBefore(m_recording.Time(0));
    }
    m_bDirty = true;
}

void CPlotWindow::AddGap(double tSeconds)
{
    AddSample(tSeconds, {});
}

// Goes through the spin box, which limits and rounds the value: 0 becomes 0.1 and 12.34 becomes
// 12.3. A changed value refreshes the plot through the box's signal.
void CPlotWindow::SetWindowSeconds(double seconds)
{
    m_pSpinWindow->setValue(seconds);
}

double CPlotWindow::WindowSeconds() const
{
    return m_pSpinWindow->value();
}

void CPlotWindow::SetPaused(bool bPaused)
{
    m_bPaused = bPaused;
    // Without the blocker setChecked would emit toggled and enter this method again.
    const QSignalBlocker block(m_pButtonPause);
    m_pButtonPause->setChecked(bPaused);
    m_pButtonPause->setText(bPaused ? tr("&Resume") : tr("&Pause"));
    m_bDirty = true;
    // Resuming jumps to the newest samples at once. Pausing leaves the time range where it is.
    if (!bPaused)
        Refresh();
}

// Moves each graph between its unit's axis and its own hidden axis; the samples are not touched,
// so switching loses nothing. BuildAxes must have made the axes and m_pNormScale first.
void CPlotWindow::SetNormalised(bool bNormalised)
{
    m_bNormalised = bNormalised;
    {
        const QSignalBlocker block(m_pCheckNormalise);
        m_pCheckNormalise->setChecked(bNormalised);
    }
    for (std::size_t i = 0; i < m_graphs.size(); ++i)
        m_graphs[i]->setValueAxis(bNormalised ? m_normAxes[i] : m_unitAxes[m_unitOf[i]]);
    for (QCPAxis* pAxis : m_unitAxes)
        pAxis->setVisible(!bNormalised);
    m_pNormScale->setVisible(bNormalised);
    // Grid lines come from the scale being shown, so the two grids take turns.
    m_pNormScale->grid()->setVisible(bNormalised);
    m_pPlot->yAxis->grid()->setVisible(!bNormalised);
    m_bDirty = true;
    Refresh();
}

void CPlotWindow::ShowSpan(double tFrom, double tTo)
{
    // Pausing comes first, otherwise Refresh would move the range back to the newest sample.
    SetPaused(true);
    SetTimeRange(tFrom, tTo);
    Refresh();
}

std::pair<double, double> CPlotWindow::VisibleSpan() const
{
    const QCPRange range = m_pPlot->xAxis->range();
    return {range.lower, range.upper};
}

void CPlotWindow::SetTimeRange(double tFrom, double tTo)
{
    // setRange emits rangeChanged before it returns, so the flag is up while OnTimeRangeChanged
    // runs and the change is not taken for a user's drag.
    m_bSettingRange = true;
    m_pPlot->xAxis->setRange(tFrom, tTo);
    m_bSettingRange = false;
}

// A drag or the wheel moved the time axis: the user looks at something, so stop following.
void CPlotWindow::OnTimeRangeChanged()
{
    if (!m_bSettingRange && !m_bPaused)
        SetPaused(true);
    // After a drag this makes the timer refit the value axes to the new span. When Refresh itself
    // moves the range, it clears the flag again at its end.
    m_bDirty = true;
}

// Each trace's range sets its own axis and widens the range of its unit. Two traces in V spanning
// 0 to 2 and 1 to 10 share 0 to 10, padded to -0.5 to 10.5. Padding comes after the merge so that
// it is added once.
void CPlotWindow::FitValueAxes(double tFrom, double tTo)
{
    const QCPRange span(tFrom, tTo);
    std::vector<std::optional<QCPRange>> unitRanges(m_unitAxes.size());
    for (std::size_t i = 0; i < m_graphs.size(); ++i) {
        bool bFound = false;
        const QCPRange range = m_graphs[i]->getValueRange(bFound, QCP::sdBoth, span);
        // A trace with nothing in the span has no say; an axis left without any range keeps its
        // last one.
        if (!bFound)
            continue;
        m_normAxes[i]->setRange(Padded(range));
        std::optional<QCPRange>& unit = unitRanges[m_unitOf[i]];
        unit = unit ? QCPRange(std::min(unit->lower, range.lower), std::max(unit->upper, range.upper)) : range;
    }
    for (std::size_t i = 0; i < m_unitAxes.size(); ++i) {
        if (unitRanges[i])
            m_unitAxes[i]->setRange(Padded(*unitRanges[i]));
    }
}

void CPlotWindow::Refresh()
{
    if (!m_bPaused) {
        const double window = WindowSeconds();
        const std::size_t nCount = m_recording.SampleCount();
        // The end is never less than the window, so a young recording fills from the left. With a
        // window of 10, a last sample at 4 shows 0 to 10, and one at 25 shows 15 to 25.
        const double tEnd = std::max(nCount > 0 ? m_recording.Time(nCount - 1) : 0.0, window);
        SetTimeRange(tEnd - window, tEnd);
    }
    // Read back from the axis, so that a paused view the user has moved is fitted as well.
    const auto [tFrom, tTo] = VisibleSpan();
    FitValueAxes(tFrom, tTo);
    for (std::size_t i = 0; i < m_graphs.size(); ++i)
        m_graphs[i]->setName(LegendText(i));
    m_pCursorLine->setVisible(m_cursorTime.has_value());
    if (m_cursorTime) {
        // The item draws an endless line through both points; one time with two different heights
        // makes it vertical.
        m_pCursorLine->point1->setCoords(*m_cursorTime, 0);
        m_pCursorLine->point2->setCoords(*m_cursorTime, 1);
        m_pLabelCursor->setText(tr("Cursor at %1 s").arg(*m_cursorTime, 0, 'f', 3));
    } else {
        m_pLabelCursor->setText(tr("Click the plot to read values"));
    }
    // Cleared only here because setting the time range above marks the plot dirty again.
    m_bDirty = false;
    m_pPlot->replot();
}

// An empty time hides the line and takes the values out of the legend; Refresh does both.
void CPlotWindow::SetCursorTime(std::optional<double> t)
{
    m_cursorTime = t;
    Refresh();
}

// Without a cursor a trace reads "speed (rpm)"; with one, "speed: 12 rpm", or "speed: no value" in
// a gap or before the first sample. The value comes from the recording, so it is the measured one
// in normalised mode too.
QString CPlotWindow::LegendText(std::size_t nTrace) const
{
    const SPlotTrace& trace = m_recording.Traces()[nTrace];
    const QString strUnit = trace.strUnit.isEmpty() ? QString() : QLatin1Char(' ') + trace.strUnit;
    if (!m_cursorTime)
        return trace.strUnit.isEmpty() ? trace.strName : tr("%1 (%2)").arg(trace.strName, trace.strUnit);
    const std::optional<double> value = m_recording.ValueAt(nTrace, *m_cursorTime);
    if (!value)
        return tr("%1: no value").arg(trace.strName);
    return tr("%1: %2%3").arg(trace.strName, FormatPlotValue(*value), strUnit);
}

void CPlotWindow::OnPlotPress(QMouseEvent* pEvent)
{
    m_ptPress = pEvent->pos();
}

// A click without a drag puts the cursor.
void CPlotWindow::OnPlotRelease(QMouseEvent* pEvent)
{
    // Up to 3 pixels of movement, across and down added together, still count as a click: 2 and 1
    // do, 2 and 2 do not.
    if (pEvent->button() != Qt::LeftButton || (pEvent->pos() - m_ptPress).manhattanLength() > 3)
        return;
    // Clicks on the axis labels and margins lie outside the time range shown.
    if (!m_pPlot->axisRect()->rect().contains(pEvent->pos()))
        return;
    SetCursorTime(m_pPlot->xAxis->pixelToCoord(pEvent->pos().x()));
}

bool CPlotWindow::ExportCsv(const QString& strPath, EPlotSpan span)
{
    // Rows are half open, so {3, 7} writes 4 samples. The values are the recorded ones, whether or
    // not the plot is normalised.
    std::pair<std::size_t, std::size_t> rows{0, m_recording.SampleCount()};
    if (span == EPlotSpan::Visible) {
        const auto [tFrom, tTo] = VisibleSpan();
        rows = m_recording.Span(tFrom, tTo);
    }
    QString strWhy;
    if (!m_recording.WriteCsv(strPath, rows.first, rows.second, &strWhy)) {
        SetStatus(strWhy, true);
        return false;
    }
    SetStatus(tr("Wrote %n sample(s) to %1", nullptr, int(rows.second - rows.first)).arg(strPath), false);
    return true;
}

bool CPlotWindow::ExportPng(const QString& strPath, EPlotSpan span)
{
    // The whole recording is drawn once at the plot's size, then the view is put back.
    const bool bWasPaused = m_bPaused;
    const QCPRange visible = m_pPlot->xAxis->range();
    const std::size_t nCount = m_recording.SampleCount();
    if (span == EPlotSpan::Whole && nCount > 0) {
        // Set directly, not through SetPaused, so the button does not change; it keeps Refresh
        // from moving the range to the newest samples.
        m_bPaused = true;
        const double tFirst = m_recording.Time(0);
        const double tLast = m_recording.Time(nCount - 1);
        // A single time would give an empty range, so the window's length is used: one sample at 4
        // with a window of 10 is drawn over 4 to 14.
        SetTimeRange(tFirst, tLast > tFirst ? tLast : tFirst + WindowSeconds());
        Refresh();
    }
    const QPixmap image = m_pPlot->toPixmap();
    // The view is put back before the file is written, so a failed write cannot leave the whole
    // recording on screen.
    if (span == EPlotSpan::Whole && nCount > 0) {
        m_bPaused = bWasPaused;
        SetTimeRange(visible.lower, visible.upper);
        Refresh();
    }
    QSaveFile file(strPath);
    // commit() comes last, so an existing file is replaced only after the image has been encoded
    // completely.
    if (!image.isNull() && file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit()) {
        SetStatus(tr("Wrote %1").arg(strPath), false);
        return true;
    }
    SetStatus(QCoreApplication::translate("Reasons", "Cannot write %1: %2").arg(strPath, file.errorString()), true);
    return false;
}

void CPlotWindow::AskAndExport(bool bPng, EPlotSpan span)
{
    const QString strFilter = bPng ? tr("PNG images (*.png);;All files (*)") : tr("CSV files (*.csv);;All files (*)");
    const QString strPath =
        m_chooseFile(this, {EFileDialog::Save, bPng ? tr("Export PNG") : tr("Export CSV"), m_strExportFolder, strFilter});
    // An empty path means that no file was chosen, so nothing is written and the status stays.
    if (strPath.isEmpty())
        return;
    // Kept before the export runs, so the next dialog opens in this folder even if writing fails.
    m_strExportFolder = QFileInfo(strPath).absolutePath();
    if (bPng)
        ExportPng(strPath, span);
    else
        ExportCsv(strPath, span);
}

void CPlotWindow::SetStatus(const QString& strText, bool bFault)
{
    m_pLabelStatus->setText(strText);
    QFont font = m_pLabelStatus->font();
    // Set both ways, so a success message after a fault loses the bold type.
    font.setBold(bFault);
    m_pLabelStatus->setFont(font);
}

QString CPlotWindow::StatusText() const
{
    return m_pLabelStatus->text();
}
