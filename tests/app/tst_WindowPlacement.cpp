// Where the main window and its view windows go, on made-up screens.

#include "app/WindowPlacement.h"

#include <QTest>

namespace {

// Measured on the offscreen platform: no bars beside the client area, 110 pixels of menu,
// tool bar, drive write bar and status bar, a view window of 678 by 120 at the least.
const QSize kChrome(0, 110);
const QSize kChild(678, 120);
// Wider than one column (678) but narrower than two (1356), so it can matter only where the
// windows stand in one column.
const int kStatusWidth = 955;

} // namespace

// Checks the placement arithmetic with plain rectangles, so no window or real screen takes part.
// Each data function supplies rows of input and expected result, and the test function of the same
// name runs once per row. The default plan, the column count and the tiles build on each other: a
// planned frame, less its chrome, must yield the same number of columns again when tiled. Pulling
// a saved frame back onto the present screens is tested on its own.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void defaultPlan_data();
    void defaultPlan();
    void tileColumns_data();
    void tileColumns();
    void tileRects_data();
    void tileRects();
    void tileRectsWholeLines_data();
    void tileRectsWholeLines();
    void pullOntoScreens_data();
    void pullOntoScreens();
};

void TestWindowPlacement::defaultPlan_data()
{
    QTest::addColumn<QRect>("avail");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QRect>("frame");

    // Two columns just fit; seven eighths of the height, centred.
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << kStatusWidth << 2 << QRect(5, 48, 1356, 672);
    // The eighth is cut to whole pixels before it is multiplied: 741 / 8 = 92, times 7 = 644, not
    // 648. The 97 pixels left over are halved to 48 above the frame, so y = 27 + 48 = 75.
    QTest::newRow("1366x768 under a top panel") << QRect(0, 27, 1366, 741) << kStatusWidth << 2
                                                << QRect(5, 75, 1356, 644);
    // With room to spare the views get the width too, framed like the height.
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << kStatusWidth << 2 << QRect(67, 67, 1785, 945);
    // The width leaves the same spare as the height: 1000 - 875 = 125, so 1600 - 125 = 1475, with
    // 62 pixels before it on both axes.
    QTest::newRow("1600x1000") << QRect(0, 0, 1600, 1000) << kStatusWidth << 2 << QRect(62, 62, 1475, 875);
    // Three columns take 3 * 678 = 2034, which fits into the framed width of 2560 - 180 = 2380.
    QTest::newRow("2560x1440: three side by side") << QRect(0, 0, 2560, 1440) << kStatusWidth << 3
                                                   << QRect(90, 90, 2380, 1260);
    // Two columns would need 1356 of the 1280 pixels.
    QTest::newRow("1280x1024: one column") << QRect(0, 0, 1280, 1024) << kStatusWidth << 1 << QRect(64, 64, 1152, 896);
    // The framed width would be 1785; the status bar's 1850 wins, and x = (1920 - 1850) / 2 = 35.
    QTest::newRow("status bar wider than the framed width") << QRect(0, 0, 1920, 1080) << 1850 << 2
                                                            << QRect(35, 67, 1850, 945);
    // Too small for what the window wants: no larger than the available area.
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << kStatusWidth << 1 << QRect(0, 37, 800, 525);
    // Three windows in one column need 3 * 120 + 110 = 470 pixels, more than 300, so the frame
    // takes the whole area.
    QTest::newRow("too low for three rows") << QRect(0, 0, 1000, 300) << kStatusWidth << 1 << QRect(0, 0, 1000, 300);
    // A second screen to the left of the primary.
    QTest::newRow("screen at negative x") << QRect(-1920, 0, 1920, 1080) << kStatusWidth << 2
                                          << QRect(-1920 + 67, 67, 1785, 945);
}

void TestWindowPlacement::defaultPlan()
{
    QFETCH(QRect, avail);
    QFETCH(int, minWidth);
    QFETCH(int, columns);
    QFETCH(QRect, frame);
    // Every row plans for three view windows; only the available area and the least width vary.
    const SFramePlan plan = DefaultFramePlan(avail, SFrameNeeds{kChrome, kChild, 3, minWidth});
    QCOMPARE(plan.nColumns, columns);
    QCOMPARE(plan.rcFrame, frame);
    QVERIFY(avail.contains(plan.rcFrame));
    // What the frame leaves for the view windows holds the columns it was planned for.
    QCOMPARE(TileColumns(plan.rcFrame.size() - kChrome, kChild, 3), columns);
}

void TestWindowPlacement::tileColumns_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("columns");
    QTest::newRow("three fit side by side") << QSize(3 * 678, 120) << 3 << 3;
    // At 2033 pixels the third column is lost, and two columns need two rows: 2 * 120 = 240, just
    // met.
    QTest::newRow("a pixel short of three") << QSize(3 * 678 - 1, 240) << 3 << 2;
    // One pixel below the 240 that two rows need. One column would want 360, but it is the
    // fallback and is not refused.
    QTest::newRow("two columns need two rows") << QSize(2 * 678, 239) << 3 << 1;
    QTest::newRow("one column") << QSize(1355, 600) << 3 << 1;
    QTest::newRow("nothing fits: still one") << QSize(100, 100) << 3 << 1;
    // Columns are limited by the number of windows, however wide the area is.
    QTest::newRow("one window") << QSize(3000, 3000) << 1 << 1;
    QTest::newRow("four in two columns of two") << QSize(2 * 678, 240) << 4 << 2;
    // The count stays at least 1 even with nothing to place.
    QTest::newRow("no windows") << QSize(3000, 3000) << 0 << 1;
}

void TestWindowPlacement::tileColumns()
{
    QFETCH(QSize, area);
    QFETCH(int, children);
    QFETCH(int, columns);
    QCOMPARE(TileColumns(area, kChild, children), columns);
}

void TestWindowPlacement::tileRects_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QRect>>("rects");

    // Windows fill column by column, and the later columns take the extra ones: three in two
    // columns gives 1 and 2. The odd pixel goes to the last tile, 501 = 250 + 251.
    QTest::newRow("first tall on the left, two on the right")
        << QSize(1356, 501) << 3 << 2
        << QList<QRect>{{0, 0, 678, 501}, {678, 0, 678, 250}, {678, 250, 678, 251}};
    // 2035 / 3 = 678 with 1 left over, which widens the last column to 679.
    QTest::newRow("side by side, odd width")
        << QSize(2035, 400) << 3 << 3 << QList<QRect>{{0, 0, 678, 400}, {678, 0, 678, 400}, {1356, 0, 679, 400}};
    QTest::newRow("one column") << QSize(900, 600) << 3 << 1
                                << QList<QRect>{{0, 0, 900, 200}, {0, 200, 900, 200}, {0, 400, 900, 200}};
    // Four in three columns gives 1, 1 and 2, so only the rightmost column is split.
    QTest::newRow("four in three columns")
        << QSize(300, 100) << 4 << 3
        << QList<QRect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 50}, {200, 50, 100, 50}};
    // Five columns are cut to two, one per window, so no column stays empty: 300 / 2 = 150.
    QTest::newRow("more columns than windows") << QSize(300, 100) << 2 << 5
                                               << QList<QRect>{{0, 0, 150, 100}, {150, 0, 150, 100}};
    QTest::newRow("no windows") << QSize(300, 100) << 0 << 1 << QList<QRect>{};
}

void TestWindowPlacement::tileRects()
{
    QFETCH(QSize, area);
    QFETCH(int, children);
    QFETCH(int, columns);
    QFETCH(QList<QRect>, rects);
    const QList<QRect> tiles = TileRects(area, children, columns);
    // The order counts as well as the rectangles: down each column, then on to the next one to the
    // right.
    QCOMPARE(tiles, rects);
    // The tiles cover the area exactly, without overlapping.
    qint64 nArea = 0;
    for (int i = 0; i < tiles.size(); ++i) {
        QVERIFY(QRect(QPoint(0, 0), area).contains(tiles[i]));
        // Widened before multiplying, so the product is formed in 64 bits.
        nArea += qint64(tiles[i].width()) * tiles[i].height();
        for (int j = i + 1; j < tiles.size(); ++j)
            QVERIFY(!tiles[i].intersects(tiles[j]));
    }
    // With no windows the sum is 0 while the area is not, so full coverage can be asked only when
    // there are tiles.
    if (children > 0)
        QCOMPARE(nArea, qint64(area.width()) * area.height());
}

void TestWindowPlacement::tileRectsWholeLines_data()
{
    // Windows of 40 pixels of frame and captions, then lines of 16.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QRect>>("rects");

    // Left: (501 - 40) / 16 = 28 whole lines, 488 pixels high. Right: 501 - 2 * 40 = 421 gives 26
    // lines, 13 for each window, so each is 248 high and the second starts at 248.
    QTest::newRow("first tall on the left, two on the right")
        << QSize(1356, 501) << 3 << 2
        << QList<QRect>{{0, 0, 678, 40 + 28 * 16}, {678, 0, 678, 40 + 13 * 16}, {678, 248, 678, 40 + 13 * 16}};
    // 31 lines over three windows is 10 each with 1 over, which goes to the first: heights 216,
    // 200 and 200. The last 15 pixels make no line and stay uncovered.
    QTest::newRow("one column: the first takes the spare line")
        << QSize(900, 3 * 40 + 31 * 16 + 15) << 3 << 1
        << QList<QRect>{{0, 0, 900, 40 + 11 * 16}, {0, 216, 900, 40 + 10 * 16}, {0, 416, 900, 40 + 10 * 16}};
    QTest::newRow("exactly whole lines") << QSize(600, 2 * 40 + 20 * 16) << 2 << 1
                                         << QList<QRect>{{0, 0, 600, 200}, {0, 200, 600, 200}};
    // Two windows use 80 pixels before any line, and the remaining 20 hold one line for two
    // windows. The pitch is then ignored and the height halved to 50 each.
    QTest::newRow("too low for a line each: filled as without")
        << QSize(300, 100) << 2 << 1 << QList<QRect>{{0, 0, 300, 50}, {0, 50, 300, 50}};
}

void TestWindowPlacement::tileRectsWholeLines()
{
    QFETCH(QSize, area);
    QFETCH(int, children);
    QFETCH(int, columns);
    QFETCH(QList<QRect>, rects);
    const SLinePitch pitch{40, 16};
    const QList<QRect> tiles = TileRects(area, children, columns, pitch);
    QCOMPARE(tiles, rects);
    // The areas are not summed here as in tileRects: pixels that make no whole line may stay free
    // below the tiles.
    for (int i = 0; i < tiles.size(); ++i) {
        QVERIFY(QRect(QPoint(0, 0), area).contains(tiles[i]));
        for (int j = i + 1; j < tiles.size(); ++j)
            QVERIFY(!tiles[i].intersects(tiles[j]));
    }
}

void TestWindowPlacement::pullOntoScreens_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");

    const QRect primary(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    const QRect left(-1366, 200, 1366, 768);
    QTest::newRow("on the screen: stays") << QRect(100, 100, 800, 600) << QList<QRect>{primary} << QRect(100, 100, 800, 600);
    // The frame spans x 1500 to 2300: 420 pixels lie on the first screen and 380 on the second.
    // Together they cover it, so it stays although neither holds it alone.
    QTest::newRow("across two screens: stays") << QRect(1500, 100, 800, 600) << QList<QRect>{primary, right}
                                               << QRect(1500, 100, 800, 600);
    // Moved only as far as needed: x becomes 1920 - 800 = 1120, and y, already inside, stays at
    // 100.
    QTest::newRow("its screen is gone") << QRect(2200, 100, 800, 600) << QList<QRect>{primary}
                                        << QRect(1120, 100, 800, 600);
    QTest::newRow("far away") << QRect(-9000, -9000, 800, 600) << QList<QRect>{primary} << QRect(0, 0, 800, 600);
    QTest::newRow("below the bottom") << QRect(100, 900, 800, 600) << QList<QRect>{primary} << QRect(100, 440, 800, 600);
    // Only the right screen is touched, by the 200 pixels from 3000 to 3200, so the frame ends at
    // its edge: 3200 - 800 = 2400.
    QTest::newRow("onto the screen it overlaps most") << QRect(3000, 100, 800, 600) << QList<QRect>{primary, right}
                                                      << QRect(2400, 100, 800, 600);
    // This screen begins at y = 200, so the frame moves down to 200 and keeps its negative x.
    QTest::newRow("partly on a screen to the left, above its top")
        << QRect(-1000, 0, 800, 600) << QList<QRect>{primary, left} << QRect(-1000, 200, 800, 600);
    QTest::newRow("larger than the screen: shrunk") << QRect(-50, -50, 2500, 1500) << QList<QRect>{primary}
                                                    << QRect(0, 0, 1920, 1040);
    // Both sides exceed the screen, 1600 against 1366 and 900 against 738, so the frame becomes
    // the screen's rectangle.
    QTest::newRow("smaller screen now") << QRect(200, 100, 1600, 900) << QList<QRect>{QRect(0, 0, 1366, 738)}
                                        << QRect(0, 0, 1366, 738);
    // Two mirrored screens cover only the part of the frame that one of them does.
    QTest::newRow("mirrored screens: counted once") << QRect(1500, 100, 800, 600) << QList<QRect>{primary, primary}
                                                    << QRect(1120, 100, 800, 600);
    // Without a screen to measure against, the frame comes back unchanged, as does one without a
    // size in the next row.
    QTest::newRow("no screens known") << QRect(5000, 5000, 800, 600) << QList<QRect>{} << QRect(5000, 5000, 800, 600);
    QTest::newRow("no size") << QRect(5000, 5000, 0, 0) << QList<QRect>{primary} << QRect(5000, 5000, 0, 0);
}

void TestWindowPlacement::pullOntoScreens()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    QCOMPARE(PullOntoScreens(frame, screens), expected);
}

// Rectangles and sizes are plain values, so a QCoreApplication is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"
