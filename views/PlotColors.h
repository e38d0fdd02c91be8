#pragma once
// The Plot window's colours, taken from its palette like the hex views' so that the light and
// the dark palette both read well: traces in distinct hues, each standing out from the base.

#include <QColor>

#include <cstddef>
#include <vector>

class QPalette;

struct SPlotColors
{
    QColor base;
    QColor text;
    QColor grid;
    QColor cursor;
    std::vector<QColor> traces;
};

// The least contrast of a trace's line against the plot's base (a graphic's, by the
// accessibility guidelines' measure).
constexpr double PLOT_TRACE_CONTRAST = 3.0;

SPlotColors PlotColors(const QPalette& palette, std::size_t nTraces);
