/*
 * Tests the plot window from outside, by feeding it samples and then looking at the legend, the
 * axes, the visible span, the status text and the exported files. Most tests share a window filled
 * with 20 s of computed values, so an expected number can be worked out from its sample index. The
 * embedded plot and the export actions are found by searching the window's child objects, as the
 * window hands out neither here. Samples are added first and then shown by a refresh, which moves
 * the view along unless the window is paused.
 */
#include "app/AppPalette.h"
#include "tests/TestFiles.h"
#include "views/HexLinePainter.h"
#include "views/PlotColors.h"
#include "views/PlotWindow.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <qcustomplot.h>

#include <memory>

namespace {

// speed (rpm) and load (%) sampled every 0.1 s from 0 to 20 s, with a gap at 5 s and the
// load missing at 2.0 s.
std::unique_ptr<CPlotWindow> FedWindow()
{
    auto pWindow = std::make_unique<CPlotWindow>();
    pWindow->SetTraces({QStringLiteral("speed"), QStringLiteral("load")}, {QStringLiteral("rpm"), QStringLiteral("%")});
    // Sample i lies at i / 10 s with speed 1000 + i and load i % 7, so 1.0 s is sample 10 with
    // 1010 and 3. Dividing, rather than adding 0.1 each time, keeps errors from piling up and
    // makes whole seconds exact, which the span tests need.
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 10.0;
        if (i == 50)
            pWindow->AddGap(t);
        else
            pWindow->AddSample(t, {1000.0 + i, i == 20 ? std::nullopt : std::optional<double>(i % 7)});
    }
    pWindow->Refresh();
    return pWindow;
}

QCustomPlot* Plot(CPlotWindow* pWindow)
{
    // The plot belongs to the window, so the pointer must not be used after the window is gone.
    return pWindow->findChild<QCustomPlot*>();
}

// Triggers the Export menu's action whose text starts with strText.
void Export(CPlotWindow* pWindow, const QString& strText)
{
    // Matching on the start of the text lets an action carry a suffix. Buttons without a menu are
    // passed over, and the first match ends the search.
    for (QToolButton* pButton : pWindow->findChildren<QToolButton*>()) {
        if (pButton->menu() == nullptr)
            continue;
        for (QAction* pAction : pButton->menu()->actions()) {
            if (pAction->text().startsWith(strText)) {
                pAction->trigger();
                return;
            }
        }
    }
    // QFAIL marks the test as failed but returns from this helper alone; the calling test goes on.
    QFAIL(qPrintable(QStringLiteral("no export action ") + strText));
}

} // namespace

class TestPlotWindow : public QObject
{
    Q_OBJECT

private slots:
    void cursorReadout_data();
    void cursorReadout();
    void clickPutsCursor();
    void followsUntilPaused();
    void axesPerUnitOrNormalised();
    void exports();
    void exportFailure();
    void traceColours();
};

void TestPlotWindow::cursorReadout_data()
{
    QTest::addColumn<double>("t");  // NaN: no cursor
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("load");

    QTest::newRow("no cursor") << qQNaN() << "speed (rpm)" << "load (%)";
    QTest::newRow("at a sample") << 1.0 << "speed: 1010 rpm" << "load: 3 %";
    QTest::newRow("between samples") << 1.05 << "speed: 1010 rpm" << "load: 3 %";
    // The sample at 2.0 s has a speed but no load, so one trace reads out while the other does
    // not.
    QTest::newRow("value missing") << 2.05 << "speed: 1020 rpm" << "load: no value";
    QTest::newRow("in the gap") << 5.05 << "speed: no value" << "load: no value";
    QTest::newRow("before the start") << -1.0 << "speed: no value" << "load: no value";
}

void TestPlotWindow::cursorReadout()
{
    QFETCH(double, t);
    QFETCH(QString, speed);
    QFETCH(QString, load);
    const auto pWindow = FedWindow();
    // The table's NaN becomes an empty optional, which takes the cursor away and leaves name and
    // unit in the legend.
    pWindow->SetCursorTime(qIsNaN(t) ? std::nullopt : std::optional<double>(t));
    // What the legend shows.
    QCOMPARE(Plot(pWindow.get())->graph(0)->name(), speed);
    QCOMPARE(Plot(pWindow.get())->graph(1)->name(), load);
}

void TestPlotWindow::clickPutsCursor()
{
    const auto pWindow = FedWindow();
    pWindow->show();
    // The pixel position worked out below depends on the plot's final layout, so the window must
    // be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));
    pWindow->ShowSpan(10.0, 20.0);
    QCustomPlot* pPlot = Plot(pWindow.get());
    // The time is turned into a pixel by the plot's own axis, so the test holds for any window
    // width; 15 s is the middle of the span shown.
    const int x = qRound(pPlot->xAxis->coordToPixel(15.0));
    const int y = pPlot->axisRect()->rect().center().y();
    QTest::mouseClick(pPlot, Qt::LeftButton, {}, QPoint(x, y));
    // Checked before the lines below read the optional's value.
    QVERIFY(pWindow->CursorTime());
    // Within a pixel of 15 s (10 s over several hundred pixels).
    QVERIFY2(std::abs(*pWindow->CursorTime() - 15.0) < 0.05, qPrintable(QString::number(*pWindow->CursorTime())));
    // The sample at or before the cursor: 14.9 s or 15.0 s.
    const double held = *pWindow->Recording().ValueAt(0, *pWindow->CursorTime());
    // Rounding to a whole pixel can put the cursor just before 15.0 s, where sample 149 still
    // holds; otherwise it is sample 150.
    QVERIFY(held == 1149 || held == 1150);
    QCOMPARE(pPlot->graph(0)->name(), QStringLiteral("speed: %1 rpm").arg(held));
}

void TestPlotWindow::followsUntilPaused()
{
    const auto pWindow = FedWindow();
    pWindow->SetWindowSeconds(4.0);
    // The newest sample is at 20 s, so a window of 4 s starts at 16 s.
    QCOMPARE(pWindow->VisibleSpan(), std::make_pair(16.0, 20.0));
    pWindow->SetPaused(true);
    pWindow->AddSample(21.0, {1, 1});
    pWindow->Refresh();
    // The sample at 21 s is recorded while paused, but the refresh must not move the view.
    QCOMPARE(pWindow->VisibleSpan(), std::make_pair(16.0, 20.0));
    pWindow->SetPaused(false);
    // Resuming catches up at once, without another refresh: 21 - 4 gives 17.
    QCOMPARE(pWindow->VisibleSpan(), std::make_pair(17.0, 21.0));
    // The user's zoom or pan of the time axis stops following.
    Plot(pWindow.get())->xAxis->setRange(3.0, 6.0);
    // Setting the range on the plot's axis directly stands in for a zoom or pan, and the window
    // must notice it by itself.
    QVERIFY(pWindow->IsPaused());
    pWindow->AddSample(22.0, {1, 1});
    pWindow->Refresh();
    QCOMPARE(pWindow->VisibleSpan(), std::make_pair(3.0, 6.0));
}

void TestPlotWindow::axesPerUnitOrNormalised()
{
    CPlotWindow window;
    window.SetTraces({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                     {QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("V")});
    window.AddSample(0.0, {1, 100, 3});
    window.AddSample(1.0, {2, 300, 5});
    window.Refresh();
    QCustomPlot* pPlot = Plot(&window);
    // One axis per unit: a and c share theirs, fitted to both.
    QCOMPARE(pPlot->graph(0)->valueAxis(), pPlot->graph(2)->valueAxis());
    // b has a unit of its own, and its values up to 300 would flatten a and c on a shared axis.
    QVERIFY(pPlot->graph(0)->valueAxis() != pPlot->graph(1)->valueAxis());
    QVERIFY(pPlot->graph(0)->valueAxis()->range().contains(1) && pPlot->graph(0)->valueAxis()->range().contains(5));
    QCOMPARE(pPlot->graph(1)->valueAxis()->label(), QStringLiteral("A"));

    // Normalised: each trace spans the same share of the shown 0..1 scale.
    window.SetNormalised(true);
    for (int i = 0; i < 3; ++i) {
        // The axis is fetched again for each graph, since normalising may give a graph another
        // axis than before.
        QCPAxis* pAxis = pPlot->graph(i)->valueAxis();
        const QCPRange range = pAxis->range();
        bool bFound = false;
        const QCPRange data = pPlot->graph(i)->getValueRange(bFound);
        QVERIFY(bFound);
        // The scale has a margin of 0.05 below 0 and above 1, so it is 1.1 long. For b, with data
        // from 100 to 300, an axis from 90 to 310 fits: 10 / 220 equals 0.05 / 1.1, and 210 / 220
        // equals 1.05 / 1.1.
        QCOMPARE((data.lower - range.lower) / range.size(), 0.05 / 1.1);
        QCOMPARE((data.upper - range.lower) / range.size(), 1.05 / 1.1);
    }
}

void TestPlotWindow::exports()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto pWindow = FedWindow();
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));
    QString strAnswer;
    // The chooser replaces a dialog that would wait for a user. It captures strAnswer by
    // reference, so each assignment below sets the answer to the next export.
    pWindow->SetFileChooser([&](QWidget*, const SFileQuestion&) { return strAnswer; });

    // Following the last 10 s: 10.0 to 20.0, both ends included.
    strAnswer = dir.filePath(QStringLiteral("visible.csv"));
    Export(pWindow.get(), QStringLiteral("Visible Span as CSV"));
    const QList<QByteArray> visible = ReadFile(strAnswer).split('\n');
    // The header, samples 100 to 200, and the empty piece that split() leaves after the final line
    // break.
    QCOMPARE(visible.size(), 1 + 101 + 1);
    QCOMPARE(visible.front(), QByteArray("time_s,speed,load"));
    // Sample 100: speed 1000 + 100, load 100 % 7 = 2.
    QCOMPARE(visible[1], QByteArray("10.000000,1100,2"));
    QCOMPARE(visible[101], QByteArray("20.000000,1200,4"));

    strAnswer = dir.filePath(QStringLiteral("whole.csv"));
    Export(pWindow.get(), QStringLiteral("Whole Recording as CSV"));
    QCOMPARE(ReadFile(strAnswer), pWindow->Recording().FormatCsv());

    // The PNG is the plot as drawn; the whole recording's leaves the view as it was.
    pWindow->ShowSpan(2.0, 4.0);
    strAnswer = dir.filePath(QStringLiteral("whole.png"));
    Export(pWindow.get(), QStringLiteral("Whole Recording as PNG"));
    QImage image(strAnswer);
    QVERIFY(!image.isNull());
    // Dividing by the pixel ratio gives the widget's size on high-density screens too.
    QCOMPARE(image.size() / image.devicePixelRatio(), Plot(pWindow.get())->size());
    // Drawing the whole recording needs another time range for a while; the span from before must
    // be back afterwards.
    QCOMPARE(pWindow->VisibleSpan(), std::make_pair(2.0, 4.0));
    QVERIFY(pWindow->IsPaused());

    // Cancelled: nothing written, nothing said.
    const QString strStatus = pWindow->StatusText();
    // An empty path is how the chooser reports a cancelled dialog.
    strAnswer.clear();
    Export(pWindow.get(), QStringLiteral("Visible Span as PNG"));
    QCOMPARE(pWindow->StatusText(), strStatus);
}

void TestPlotWindow::exportFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto pWindow = FedWindow();
    const QString strFile = dir.filePath(QStringLiteral("file"));
    QVERIFY(WriteFile(strFile, "x"));
    // A folder whose parent is a file: the reason shows, the recording stays.
    for (const bool bPng : {false, true}) {
        const QString strBad = strFile + (bPng ? QStringLiteral("/plot.png") : QStringLiteral("/plot.csv"));
        // Both exporters must return false and word the failure alike, so one loop covers them.
        QVERIFY(!(bPng ? pWindow->ExportPng(strBad, EPlotSpan::Whole) : pWindow->ExportCsv(strBad, EPlotSpan::Whole)));
        QVERIFY2(pWindow->StatusText().startsWith(QStringLiteral("Cannot write %1: ").arg(strBad)),
                 qPrintable(pWindow->StatusText()));
    }
    // All 201 entries, the gap at 5 s included.
    QCOMPARE(pWindow->Recording().SampleCount(), std::size_t(201));
    // A failed export must not keep a later one to a good path from working.
    QVERIFY(pWindow->ExportCsv(dir.filePath(QStringLiteral("ok.csv")), EPlotSpan::Whole));
}

void TestPlotWindow::traceColours()
{
    // Sixteen traces stand out from the base on the light and the dark palette alike, and
    // no two look the same.
    for (const QPalette& palette : {QApplication::style()->standardPalette(), DarkPalette()}) {
        const SPlotColors colors = PlotColors(palette, 16);
        QCOMPARE(colors.traces.size(), std::size_t(16));
        for (std::size_t i = 0; i < colors.traces.size(); ++i) {
            QVERIFY2(ContrastRatio(colors.traces[i], colors.base) >= PLOT_TRACE_CONTRAST,
                     qPrintable(colors.traces[i].name()));
            // Comparing with the earlier colours alone meets each pair once, 120 pairs for sixteen
            // traces.
            for (std::size_t j = 0; j < i; ++j)
                QVERIFY(colors.traces[i] != colors.traces[j]);
        }
    }
}

// Widgets and QApplication::style() need a full QApplication, which this macro creates.
QTEST_MAIN(TestPlotWindow)
#include "tst_PlotWindow.moc"
