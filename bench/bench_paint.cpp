// Paint: CPU time of one full repaint of a view whose rows take 1080 pixels (read, compare with
// the read before, format and draw, simulated adapter without delay; header, margin and change
// marks on), against drawing the same pre-formatted lines with one drawText each in the same
// font (the floor).

#include "BenchSupport.h"
#include "drive/HexLineFormat.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/HexViewBase.h"
#include "views/RegionViews.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The view's font, made the same way.
QFont ViewFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setHintingPreference(QFont::PreferFullHinting);
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    font.setPixelSize(qMax(1, qRound(10 * dpi / 72)));
    return font;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr int kPaints = 200;
    constexpr int kRuns = 7;

    auto bus = std::make_shared<CSimBus>();
    const std::shared_ptr<CSimAdapter> adapter = bus->AddAdapter();
    auto controller = std::make_shared<CUsbController>(bus);
    controller->Open();
    auto link = std::make_shared<CSharedController>();
    link->Exchange(controller);

    std::unique_ptr<CHexViewBase> view(CreateRegionView(133, nullptr));
    view->SetDriveLink(CDriveLink(link, nullptr));
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return 1;
    // Sized once shown: before that the viewport has no geometry yet, and the frame around it
    // would be measured wrong. The width first: it decides whether a horizontal scroll bar
    // takes height from the viewport.
    view->resize(800, view->height());
    QCoreApplication::processEvents();
    view->resize(800, 1080 + (view->height() - view->viewport()->height()));
    QCoreApplication::processEvents();
    if (view->viewport()->height() != 1080) {
        std::fprintf(stderr, "bench_paint: the viewport is %d pixels high, not 1080\n", view->viewport()->height());
        return 1;
    }

    const QFont font = ViewFont();
    const QFontMetrics fm(font);
    const int nRows = 1080 / fm.height() + 1;
    std::vector<QString> lines;
    std::uint8_t bytes[16] = {};
    for (int i = 0; i < nRows; ++i)
        lines.push_back(FormatLine(0x8000 + 16 * i, bytes));
    // Two states of the window's memory that differ in every fourth byte: each repaint marks a
    // quarter of its bytes as changed, far more than a running drive does.
    std::vector<std::uint8_t> memory[2];
    for (int k = 0; k < 2; ++k) {
        memory[k].resize(std::size_t(nRows) * 16);
        for (std::size_t i = 0; i < memory[k].size(); ++i)
            memory[k][i] = static_cast<std::uint8_t>(i * 7 + (i % 4 == 0 ? k * 0x55 : 0));
    }
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    QImage target(view->viewport()->size(), QImage::Format_RGB32);

    std::vector<double> viewTimes, floorTimes;
    for (int run = 0; run < kRuns; ++run) {
        double t0 = CpuSeconds();
        // A full repaint rendered into an image: the view's own work, without the window
        // system's flush of the backing store.
        for (int i = 0; i < kPaints; ++i) {
            adapter->SetDriveBytes(0x8000, memory[i % 2]);
            view->viewport()->render(&target);
        }
        viewTimes.push_back((CpuSeconds() - t0) / kPaints);

        t0 = CpuSeconds();
        for (int i = 0; i < kPaints; ++i) {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const int nAscent = fm.ascent();
            for (int r = 0; r < nRows; ++r)
                painter.drawText(0, r * fm.height() + nAscent, lines[static_cast<std::size_t>(r)]);
        }
        floorTimes.push_back((CpuSeconds() - t0) / kPaints);
    }
    view.reset();
    link->Reset();
    PrintRow("Paint", Median(viewTimes) * 1e3, Median(floorTimes) * 1e3, 1.0, "ms");
    return 0;
}
