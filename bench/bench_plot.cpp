// Plot: process CPU time of one frame of a scrolling plot, 16 traces of 100,000 points each
// (100 s sampled at 1 kHz, about what a full-speed link delivers), a 10 s window (10,000
// points a trace) at 30 frames a second: each frame appends a thirtieth of a second to every
// trace, moves the window and draws, offscreen. Both candidate libraries are measured in the
// same run, each used its fast way: QCustomPlot holding every point, with adaptive sampling,
// points appended to its sorted container and no antialiasing; Qt Charts given only the
// window's points by QLineSeries::replace, OpenGL off (there is no GPU offscreen). The Plot
// window uses the cheaper; its row is checked against the 8 ms goal.

#include "BenchSupport.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QThread>
#include <QValueAxis>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kTraces = 16;
constexpr int kPoints = 100000;
constexpr double kRate = 1000.0;  // samples a second
constexpr double kWindow = 10.0;
constexpr int kWindowPoints = int(kWindow * kRate);
constexpr int kFps = 30;
// Enough frames to scroll through every pixel column a few times; Qt Charts takes far longer
// a frame, so it draws fewer of them.
constexpr int kFramesCustom = 90;
constexpr int kFramesCharts = 15;
constexpr int kPerFrame = int(kRate / kFps);

double Value(int trace, long n)
{
    const double t = double(n) / kRate;
    // A slow wave with a fast ripple: dense enough that every pixel column holds many points.
    return std::sin(t * (0.5 + 0.1 * trace) + trace) + 0.1 * std::sin(double(n) * 0.37 * (trace + 1));
}

// Runs nFrames frames at kFps; returns the process CPU time per frame in seconds.
template <class Frame>
double Measure(int nFrames, Frame&& frame)
{
    const double wall0 = WallSeconds();
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < nFrames; ++i) {
        frame(i);
        const double next = wall0 + double(i + 1) / kFps;
        const double now = WallSeconds();
        if (next > now)
            QThread::usleep(static_cast<unsigned long>((next - now) * 1e6));
    }
    return (CpuSeconds() - cpu0) / nFrames;
}

double RunCustomPlot()
{
    QCustomPlot plot;
    plot.resize(1200, 700);
    // Antialiased lines cost several times the plain ones, and a dense trace gains nothing.
    plot.setNotAntialiasedElements(QCP::aeAll);
    std::vector<QCPGraph*> graphs;
    for (int k = 0; k < kTraces; ++k) {
        QCPGraph* pGraph = plot.addGraph();
        pGraph->setAdaptiveSampling(true);
        pGraph->setPen(QPen(QColor::fromHsv(k * 360 / kTraces, 200, 200), 1));
        QVector<QCPGraphData> data(kPoints);
        for (int i = 0; i < kPoints; ++i)
            data[i] = QCPGraphData(double(i) / kRate, Value(k, i));
        pGraph->data()->set(data, true);
        graphs.push_back(pGraph);
    }
    plot.yAxis->setRange(-1.5, 1.5);
    plot.xAxis->setRange(double(kPoints - 1) / kRate - kWindow, double(kPoints - 1) / kRate);
    plot.show();
    QCoreApplication::processEvents();
    long nNext = kPoints;
    return Measure(kFramesCustom, [&](int) {
        QVector<QCPGraphData> data(kPerFrame);
        for (int k = 0; k < kTraces; ++k) {
            for (int i = 0; i < kPerFrame; ++i)
                data[i] = QCPGraphData(double(nNext + i) / kRate, Value(k, nNext + i));
            graphs[std::size_t(k)]->data()->add(data, true);
        }
        nNext += kPerFrame;
        const double tEnd = double(nNext - 1) / kRate;
        plot.xAxis->setRange(tEnd - kWindow, tEnd);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    });
}

double RunCharts()
{
    QChart* pChart = new QChart;
    pChart->legend()->hide();
    auto* pAxisX = new QValueAxis;
    auto* pAxisY = new QValueAxis;
    pAxisY->setRange(-1.5, 1.5);
    pAxisX->setRange(double(kPoints - 1) / kRate - kWindow, double(kPoints - 1) / kRate);
    pChart->addAxis(pAxisX, Qt::AlignBottom);
    pChart->addAxis(pAxisY, Qt::AlignLeft);
    std::vector<QLineSeries*> series;
    std::vector<QList<QPointF>> points(kTraces);
    for (int k = 0; k < kTraces; ++k) {
        auto* pSeries = new QLineSeries;
        pSeries->setUseOpenGL(false);
        pSeries->setPen(QPen(QColor::fromHsv(k * 360 / kTraces, 200, 200), 1));
        points[std::size_t(k)].reserve(kWindowPoints + kPerFrame);
        for (int i = kPoints - kWindowPoints; i < kPoints; ++i)
            points[std::size_t(k)].append(QPointF(double(i) / kRate, Value(k, i)));
        pSeries->replace(points[std::size_t(k)]);
        pChart->addSeries(pSeries);
        pSeries->attachAxis(pAxisX);
        pSeries->attachAxis(pAxisY);
        series.push_back(pSeries);
    }
    QChartView view(pChart);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(1200, 700);
    view.show();
    QCoreApplication::processEvents();
    long nNext = kPoints;
    return Measure(kFramesCharts, [&](int) {
        for (int k = 0; k < kTraces; ++k) {
            QList<QPointF>& list = points[std::size_t(k)];
            list.remove(0, kPerFrame);
            for (int i = 0; i < kPerFrame; ++i)
                list.append(QPointF(double(nNext + i) / kRate, Value(k, nNext + i)));
            series[std::size_t(k)]->replace(list);
        }
        nNext += kPerFrame;
        const double tEnd = double(nNext - 1) / kRate;
        pAxisX->setRange(tEnd - kWindow, tEnd);
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr int kRuns = 3;
    std::vector<double> customTimes, chartsTimes;
    for (int run = 0; run < kRuns; ++run) {
        customTimes.push_back(RunCustomPlot());
        chartsTimes.push_back(RunCharts());
        std::fprintf(stderr, "bench_plot: run %d: QCustomPlot %.2f ms, Qt Charts %.2f ms a frame\n", run + 1,
                     customTimes.back() * 1e3, chartsTimes.back() * 1e3);
    }
    const double custom = Median(customTimes) * 1e3;
    const double charts = Median(chartsTimes) * 1e3;
    PrintRow("Plot", custom, 8.0, 1.0, "ms");
    PrintRow("Plot choice", custom, charts, 1.0, "ms");
    return 0;
}
