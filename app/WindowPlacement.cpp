/*
 * Works out window rectangles from sizes alone. For a first start, DefaultFramePlan asks
 * TileColumns how many columns fit inside the frame, then sizes and centres the frame around them;
 * TileRects divides an area among the views for a given column count. PullOntoScreens instead
 * corrects a saved frame, measuring how much of it the screens cover. No state is kept, and areas
 * are computed in 64 bits so that large sizes do not overflow.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

// An invalid rectangle, such as the intersection of two that do not meet, counts as 0.
qint64 Area(const QRect& rc)
{
    return rc.isValid() ? qint64(rc.width()) * rc.height() : 0;
}

// The area that a few rectangles cover together: each cell of the grid their edges make is
// counted once if any of them holds it.
qint64 UnionArea(const QList<QRect>& rects)
{
    // Edges are left + width, one past QRect::right(), so neighbouring cells meet without a gap.
    // Two identical 10 by 10 squares at 0 give xs 0, 0, 10, 10: the cells between equal edges are
    // empty, and the one left counts 100, not 200.
    QList<int> xs;
    QList<int> ys;
    for (const QRect& rc : rects) {
        xs << rc.left() << rc.left() + rc.width();
        ys << rc.top() << rc.top() + rc.height();
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    qint64 nArea = 0;
    for (qsizetype i = 0; i + 1 < xs.size(); ++i) {
        for (qsizetype j = 0; j + 1 < ys.size(); ++j) {
            const QRect rcCell(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            if (rcCell.isEmpty())
                continue;
            // No edge runs through a cell, so a rectangle holds it whole or not at all.
            if (std::any_of(rects.begin(), rects.end(), [&](const QRect& rc) { return rc.contains(rcCell); }))
                nArea += Area(rcCell);
        }
    }
    return nArea;
}

// Division rounded up, the height of the tallest column: 3 windows in 2 columns need 2 rows.
// nColumns must be at least 1.
int RowsFor(int nChildren, int nColumns)
{
    return (nChildren + nColumns - 1) / nColumns;
}

bool Fits(const QSize& sizeArea, const QSize& sizeChildMin, int nChildren, int nColumns)
{
    return qint64(nColumns) * sizeChildMin.width() <= sizeArea.width()
        && qint64(RowsFor(nChildren, nColumns)) * sizeChildMin.height() <= sizeArea.height();
}

} // namespace

int TileColumns(const QSize& sizeArea, const QSize& sizeChildMin, int nChildren)
{
    // Counting down makes the first fit the widest. Three windows of 400 by 300 in 1000 by 800: 3
    // columns need 1200, too wide; 2 need 800 by 600 and are taken.
    for (int nColumns = std::max(1, nChildren); nColumns > 1; --nColumns) {
        if (Fits(sizeArea, sizeChildMin, nChildren, nColumns))
            return nColumns;
    }
    return 1;
}

SFramePlan DefaultFramePlan(const QRect& rcAvail, const SFrameNeeds& needs)
{
    SFramePlan plan;
    const int nChildren = std::max(1, needs.nChildren);
    const QSize sizeRoom(std::max(0, rcAvail.width() - needs.sizeChrome.width()),
                         std::max(0, rcAvail.height() - needs.sizeChrome.height()));
    plan.nColumns = TileColumns(sizeRoom, needs.sizeChildMin, nChildren);

    int cx = plan.nColumns * needs.sizeChildMin.width() + needs.sizeChrome.width();
    int cy = RowsFor(nChildren, plan.nColumns) * needs.sizeChildMin.height() + needs.sizeChrome.height();
    cx = std::max(cx, needs.nMinWidth);
    // The height is settled first, since the width copies its margin. With 1920 by 1080 available
    // and a needed size of 1520 by 400, cy becomes 945, leaving 135; cx becomes 1920 - 135 = 1785,
    // and the frame starts 67 pixels in on both axes. The clamps come after the minimums, so a
    // small screen wins over them.
    cy = std::max(cy, rcAvail.height() / 8 * 7);
    cy = std::clamp(cy, 0, std::max(0, rcAvail.height()));
    // The views get the screen's width, framed like its height.
    cx = std::max(cx, rcAvail.width() - (rcAvail.height() - cy));
    cx = std::clamp(cx, 0, std::max(0, rcAvail.width()));
    plan.rcFrame = QRect(rcAvail.left() + (rcAvail.width() - cx) / 2, rcAvail.top() + (rcAvail.height() - cy) / 2, cx, cy);
    return plan;
}

int FillingFontPixels(int nPixels, int nTextWidth, int nRoom)
{
    if (nPixels <= 0 || nTextWidth <= 0 || nRoom <= nTextWidth)
        return std::max(nPixels, 0);
    // Rounded down, so the scaled width stays within the room. 12 pixels with a 400 wide line give
    // 15 in a room of 500; a room of 700 would give 21 and is held to 18.
    const int nFilling = int(qint64(nPixels) * nRoom / nTextWidth);
    return std::clamp(nFilling, nPixels, nPixels * 3 / 2);
}

QList<QRect> TileRects(const QSize& sizeArea, int nChildren, int nColumns, const SLinePitch& pitch)
{
    QList<QRect> rects;
    if (nChildren <= 0)
        return rects;
    // No more columns than windows, so each column has at least one and the divisions by nInColumn
    // hold.
    nColumns = std::clamp(nColumns, 1, nChildren);
    const int nWidth = std::max(0, sizeArea.width()) / nColumns;
    int nIndex = 0;
    for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
        // The remainder goes to the last columns: 7 windows in 3 columns stand 2, 2, 3.
        const int nInColumn = nChildren / nColumns + (nColumn >= nColumns - nChildren % nColumns ? 1 : 0);
        const int x = nColumn * nWidth;
        // The last column and the last row take the pixels the division leaves.
        const int cx = nColumn == nColumns - 1 ? std::max(0, sizeArea.width()) - x : nWidth;
        const int nHeight = std::max(0, sizeArea.height()) / nInColumn;
        // Lines left for the whole column once each window's fixed part is taken. Height 630, two
        // windows, nFixed 40, nLine 20: 550 / 20 = 27 lines, shared 14 and 13, so heights 320 and
        // 300 with 10 pixels free.
        const int nLines = pitch.nLine > 0 ? (sizeArea.height() - nInColumn * pitch.nFixed) / pitch.nLine : 0;
        int y = 0;
        for (int nRow = 0; nRow < nInColumn; ++nRow, ++nIndex) {
            int cy;
            if (nLines >= nInColumn)
                cy = pitch.nFixed + pitch.nLine * (nLines / nInColumn + (nRow < nLines % nInColumn ? 1 : 0));
            else
                cy = nRow == nInColumn - 1 ? std::max(0, sizeArea.height()) - y : nHeight;
            rects.append(QRect(x, y, cx, cy));
            y += cy;
        }
    }
    return rects;
}

QRect PullOntoScreens(const QRect& rcFrame, const QList<QRect>& screens)
{
    if (screens.isEmpty() || !rcFrame.isValid())
        return rcFrame;
    // Wholly on the screens, perhaps across two of them: where the user left it. The screens
    // are measured as a union, so that mirrored or overlapping screens do not count twice.
    QList<QRect> parts;
    const QRect* pBest = nullptr;
    qint64 nBest = 0;
    for (const QRect& rcScreen : screens) {
        const qint64 nOverlap = Area(rcFrame.intersected(rcScreen));
        if (nOverlap > 0)
            parts.append(rcFrame.intersected(rcScreen));
        // Strictly greater, so on a tie the screen listed first is kept.
        if (nOverlap > nBest) {
            nBest = nOverlap;
            pBest = &rcScreen;
        }
    }
    if (UnionArea(parts) >= Area(rcFrame))
        return rcFrame;
    const QRect& rcScreen = pBest != nullptr ? *pBest : screens.front();
    // Shrinking first keeps the clamp ranges below valid. A frame 800 wide at x 1800 on a 1920
    // wide screen at 0 then moves to 1120.
    const QSize size = rcFrame.size().boundedTo(rcScreen.size());
    const int x = std::clamp(rcFrame.left(), rcScreen.left(), rcScreen.left() + rcScreen.width() - size.width());
    const int y = std::clamp(rcFrame.top(), rcScreen.top(), rcScreen.top() + rcScreen.height() - size.height());
    return QRect(QPoint(x, y), size);
}
