#include "views/PlotColors.h"

#include "views/HexLinePainter.h"

#include <QPalette>

namespace {

QColor Mix(const QColor& under, const QColor& over, double fOver)
{
    auto mix = [fOver](int a, int b) { return qRound(a + (b - a) * fOver); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

} // namespace

SPlotColors PlotColors(const QPalette& palette, std::size_t nTraces)
{
    SPlotColors c;
    c.base = palette.color(QPalette::Base);
    c.text = palette.color(QPalette::Text);
    c.grid = Mix(c.base, c.text, 0.15);
    c.cursor = Mix(c.base, c.text, 0.6);
    const bool bDark = c.base.lightness() < 128;
    // Hues a golden angle apart: neighbours differ most, and any count stays distinct.
    for (std::size_t i = 0; i < nTraces; ++i) {
        const int nHue = static_cast<int>((i * 137.508 + 210.0)) % 360;
        // Strong colours on both palettes; lighter on a dark base, darker on a light one,
        // until the line stands out from the base.
        int nLightness = bDark ? 150 : 110;
        QColor colour = QColor::fromHsl(nHue, 200, nLightness).toRgb();
        while (ContrastRatio(colour, c.base) < PLOT_TRACE_CONTRAST && nLightness > 10 && nLightness < 245) {
            nLightness += bDark ? 10 : -10;
            colour = QColor::fromHsl(nHue, 200, nLightness).toRgb();
        }
        c.traces.push_back(colour);
    }
    return c;
}
