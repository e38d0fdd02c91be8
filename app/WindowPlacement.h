#pragma once
// Where the main window and the memory view windows go: rectangle arithmetic only, no
// widgets, so that every rule can be tried on made-up screens.

#include <QList>
#include <QRect>
#include <QSize>

struct SFrameNeeds
{
    QSize sizeChrome;    // the main window minus its client area: menu, bars, status bar
    QSize sizeChildMin;  // the smallest view window showing whole lines and a few rows
    int nChildren = 3;
    int nMinWidth = 0;   // the status bar's panes with the longest prompt
};

struct SFramePlan
{
    QRect rcFrame;
    int nColumns = 1;
};

// How a view window's height goes: nFixed pixels of frame, title and column captions, then
// rows of nLine pixels. A window nFixed + k nLine high shows k whole lines.
struct SLinePitch
{
    int nFixed = 0;
    int nLine = 0;  // 0: heights are not kept to whole lines
};

// The main window's first place on a screen's available area: wide enough for as many
// columns of whole view windows as the screen allows (the windows of a column stacked) and
// for nMinWidth, at least seven eighths of the height, centred. On a screen with more room
// it takes the width too, leaving the same margin at the sides as above and below.
SFramePlan DefaultFramePlan(const QRect& rcAvail, const SFrameNeeds& needs);

// The most columns, 1 to nChildren, of view windows of at least sizeChildMin that the area
// holds; 1 when not even that fits.
int TileColumns(const QSize& sizeArea, const QSize& sizeChildMin, int nChildren);

// The windows' rectangles in order, column by column and top to bottom, filling the area.
// Later columns take the windows left over, so the first window stands tallest. With a line
// pitch each window is as high as whole lines make it (the first of a column taking the
// spare lines), and what is left below a column's last window, less than a line a window,
// stays free; an area too low for a line a window is filled as without.
QList<QRect> TileRects(const QSize& sizeArea, int nChildren, int nColumns, const SLinePitch& pitch = {});

// The view font's pixel size that fills a column of views: a line nTextWidth wide at
// nPixels grows in proportion to the size, and nRoom is what the column leaves it. Never
// smaller than nPixels (a narrow column scrolls instead), at most half as large again.
int FillingFontPixels(int nPixels, int nTextWidth, int nRoom);

// A window restored from an earlier run that is no longer wholly on the screens (given by
// their available areas, the primary first) is moved, and shrunk if need be, onto the screen
// it overlaps most, or onto the primary when it overlaps none.
QRect PullOntoScreens(const QRect& rcFrame, const QList<QRect>& screens);
