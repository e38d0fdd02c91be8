// The hex view's geometry without a widget: rows, scrolling, caret moves and hit tests.

#include "views/HexViewLayout.h"

#include <QTest>

namespace {

// A fixed-pitch font of 8 px per character and 16 px per line.
constexpr std::uint32_t CW = 8;
constexpr std::uint32_t LH = 16;

// Columns as left and right pixel edges measured from the start of a line. A group of eight bytes
// spans 8 * 24 = 192 px, so the first runs from 88 to 280 and the second from 296 to 488. Sixteen
// characters from 504 end at 632, which is also the line width. The expected pixels in the tests
// below are computed from these numbers, so a change here has to be carried through to them.
SHexMetrics Metrics()
{
    SHexMetrics m;
    m.nLineHeight = LH;
    m.nDigitPairWidth = 2 * CW;
    m.nByteStride = 3 * CW;
    m.nHex1Left = 11 * CW;
    m.nHex1Right = 35 * CW;
    m.nHex2Left = 37 * CW;
    m.nHex2Right = 61 * CW;
    m.nTextLeft = 63 * CW;
    m.nCharWidth = CW;
    m.nLineWidth = 79 * CW;
    return m;
}

// The internal RAM region (2048 lines) in a client area of 10 whole lines and a bit.
CHexViewLayout MakeLayout(std::uint32_t nClientHeight = 10 * LH + 5, std::uint32_t nAvail = 1000)
{
    // The bounds are a start and an exclusive end: 0x10000 - 0x8000 = 0x8000 bytes, or 2048 lines
    // of 16. Caret values in the tests are offsets from the start, not addresses. The default
    // height of 165 px leaves 5 px of a partly visible row, and the default width of 1000 px
    // exceeds the 632 px line, so nothing scrolls across unless a test asks for a narrower area.
    CHexViewLayout layout;
    layout.SetMetrics(Metrics());
    layout.SetRegion(0x8000, 0x10000);
    layout.Resize(nClientHeight, nAvail);
    return layout;
}

constexpr std::int32_t LAST_LINE = 0x7FF0;  // offset of the region's last line

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data fills a table first, and
// the slot of the same name without the suffix then runs once for each row, so the two names must
// stay in step. QFETCH finds a column by its name, and its type must be the one given to
// addColumn.
class CHexViewLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void regionAndPage();
    void rowCount_data();
    void rowCount();
    void wheelNotchesMoveUnevenLines();
    void scrollDelta_data();
    void scrollDelta();
    void scrollClampsAtBothEnds();
    void horizontalBarComesAndGoes();
    void marginShiftsTheColumns();
    void moveCaret_data();
    void moveCaret();
    void caretOutOfSight();
    void caretPlacement_data();
    void caretPlacement();
    void hitTest_data();
    void hitTest();
    void dragHitTest_data();
    void dragHitTest();
    void jumpTarget_data();
    void jumpTarget();
    void scrollCaretIntoView_data();
    void scrollCaretIntoView();
    void gotoScroll_data();
    void gotoScroll();
    void setCaretKeepsItInTheRegion_data();
    void setCaretKeepsItInTheRegion();
};

// Checks the figures derived from region and client size, then that a resize corrects a scroll
// position that has become too large.
void CHexViewLayoutTest::regionAndPage()
{
    CHexViewLayout layout = MakeLayout();
    QCOMPARE(layout.Size(), 0x8000u);
    QCOMPARE(layout.Lines(), 2048u);
    QCOMPARE(layout.TotalHeight(), 2048u * LH);
    QCOMPARE(layout.PageHeight(), 10u * LH);  // rounded down to whole lines
    QCOMPARE(layout.PageLines(), 10u);
    // The limit is the scroll position at which the last page is shown: (2048 - 10) * 16 = 32608
    // px. It counts whole lines only, so the 5 px left over do not enter into it.
    QCOMPARE(layout.VerticalLimit(), std::int64_t(2038 * LH));

    // Shrinking the client area keeps the scroll position inside the new limit.
    layout.ScrollVertical(1'000'000);
    QCOMPARE(layout.ScrollY(), std::int32_t(2038 * LH));
    // With 20 lines on the page the limit drops to 2028 * 16 = 32448, below the current 32608, so
    // Resize itself has to pull the position back.
    layout.Resize(20 * LH, 1000);
    QCOMPARE(layout.ScrollY(), std::int32_t(2028 * LH));
}

// Unlike PageLines, which rounds down, the row count includes a row that is only partly in sight.
// 160 px and 165 px both give 160 / 16 + 1 = 11 rows, 3 px still gives one, and a height of 5000
// lines is capped at the region's 2048.
void CHexViewLayoutTest::rowCount_data()
{
    // The stream operator of a test row checks the type of each value against its column. 10 * LH
    // is unsigned and fits here; in columns of a signed type the same expression needs a cast.
    QTest::addColumn<std::uint32_t>("clientHeight");
    QTest::addColumn<std::uint32_t>("rows");
    QTest::newRow("whole lines: one more row is read") << 10 * LH << 11u;
    QTest::newRow("partly visible bottom row") << 10 * LH + 5 << 11u;
    QTest::newRow("less than a line") << 3u << 1u;
    QTest::newRow("taller than the region") << 5000 * LH << 2048u;
}

void CHexViewLayoutTest::rowCount()
{
    QFETCH(std::uint32_t, clientHeight);
    QFETCH(std::uint32_t, rows);
    // The height under test is passed in as an argument, so the layout's own client height of 165
    // px does not affect the result.
    QCOMPARE(MakeLayout().RowCount(clientHeight), rows);

    // With no region set there are no lines to read, so the count is 0 for whatever height is
    // asked.
    CHexViewLayout empty;
    empty.SetMetrics(Metrics());
    QCOMPARE(empty.RowCount(clientHeight), 0u);
}

void CHexViewLayoutTest::wheelNotchesMoveUnevenLines()
{
    CHexViewLayout layout = MakeLayout();
    std::uint32_t nPrevious = layout.FirstLine();
    QList<std::uint32_t> steps;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(layout.ScrollVertical(120));  // one notch down
        steps << layout.FirstLine() - nPrevious;
        nPrevious = layout.FirstLine();
    }
    QCOMPARE(steps, (QList<std::uint32_t>{8, 7, 8}));
    QCOMPARE(layout.ScrollY(), 360);
}

// The deltas are relative to the start position that scrollDelta() sets up, 48 px down and 7 px
// right, in an area 400 px wide. Top is therefore -48, Bottom is 32608 - 48 and the right end is
// 632 - 400 - 7 = 225.
void CHexViewLayoutTest::scrollDelta_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<EScrollCode>("code");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<qint64>("delta");
    QTest::newRow("line down") << true << EScrollCode::LineDown << true << qint64(LH);
    // LH is unsigned, so the cast has to come before the minus sign; negating first would wrap
    // around to a large positive number.
    QTest::newRow("line up") << true << EScrollCode::LineUp << true << -qint64(LH);
    QTest::newRow("page down") << true << EScrollCode::PageDown << true << qint64(10 * LH);
    QTest::newRow("page up") << true << EScrollCode::PageUp << true << -qint64(10 * LH);
    QTest::newRow("track") << true << EScrollCode::ThumbTrack << true << qint64(1000 - 48);
    QTest::newRow("line right: one character") << false << EScrollCode::LineDown << true << qint64(CW);
    QTest::newRow("line left: one character") << false << EScrollCode::LineUp << true << -qint64(CW);
    // The distance is a full 400 px although only 7 px are scrolled. ScrollDelta reports the plain
    // distance and leaves it to the scroll methods to stop at the ends.
    QTest::newRow("page left: the width in sight") << false << EScrollCode::PageUp << true << -qint64(400);
    QTest::newRow("page right: the width in sight") << false << EScrollCode::PageDown << true << qint64(400);
    QTest::newRow("track right") << false << EScrollCode::ThumbTrack << true << qint64(1000 - 7);
    // The final thumb position is reported as not handled, while ThumbTrack is handled, so the
    // view follows the thumb during the drag.
    QTest::newRow("thumb position") << true << EScrollCode::ThumbPosition << false << qint64(0);
    QTest::newRow("top") << true << EScrollCode::Top << true << -qint64(48);
    QTest::newRow("bottom") << true << EScrollCode::Bottom << true << qint64(2038 * LH - 48);
    QTest::newRow("left end") << false << EScrollCode::Top << true << -qint64(7);
    QTest::newRow("right end") << false << EScrollCode::Bottom << true << qint64(79 * CW - 400 - 7);
    QTest::newRow("end scroll") << false << EScrollCode::EndScroll << false << qint64(0);
}

void CHexViewLayoutTest::scrollDelta()
{
    QFETCH(bool, vertical);
    QFETCH(EScrollCode, code);
    QFETCH(bool, handled);
    QFETCH(qint64, delta);
    CHexViewLayout layout = MakeLayout(10 * LH, 400);
    layout.ScrollVertical(48);
    layout.ScrollHorizontal(7);
    std::int64_t nDelta = 0;
    // 1000 is the thumb's position, which only the track rows use: they expect it minus the
    // current offset, 952 px down or 993 px across.
    QCOMPARE(layout.ScrollDelta(vertical, code, 1000, nDelta), handled);
    // In rows that expect false, the 0 in the delta column is a filler and is not compared.
    if (handled)
        QCOMPARE(qint64(nDelta), delta);
}

void CHexViewLayoutTest::scrollClampsAtBothEnds()
{
    CHexViewLayout layout = MakeLayout();
    // ScrollVertical returns whether the position changed, not whether the whole distance was
    // covered. At the top a step up gives false, while -100 from position 5 gives true because the
    // view still moves by 5 px.
    QVERIFY(!layout.ScrollVertical(-std::int64_t(LH)));
    QCOMPARE(layout.ScrollY(), 0);
    QVERIFY(layout.ScrollVertical(5));
    QVERIFY(layout.ScrollVertical(-100));  // only back to 0
    QCOMPARE(layout.ScrollY(), 0);

    QVERIFY(layout.ScrollVertical(3'000'000));
    QCOMPARE(layout.ScrollY(), std::int32_t(layout.VerticalLimit()));
    // The position is already at the limit of 32608, so one more line down changes nothing and
    // returns false.
    QVERIFY(!layout.ScrollVertical(LH));
    // At the end the last line of the region is the last whole row.
    QCOMPARE(layout.FirstLine() + layout.PageLines(), layout.Lines());
}

void CHexViewLayoutTest::horizontalBarComesAndGoes()
{
    CHexViewLayout layout = MakeLayout(10 * LH, 400);
    // A line is 632 px wide and only 400 px are available, so a bar is needed and the offset can
    // grow to 232.
    QVERIFY(layout.NeedsHorizontalBar());
    QCOMPARE(layout.PageWidth(), 400u);
    QCOMPARE(layout.HorizontalLimit(), std::int64_t(79 * CW - 400));

    // Fully right shows the end of the text column.
    QVERIFY(layout.ScrollHorizontal(10'000));
    QCOMPARE(layout.ScrollX() + std::int32_t(layout.PageWidth()), std::int32_t(79 * CW));
    QVERIFY(!layout.ScrollHorizontal(1));

    // A bit wider: still scrolled, but kept inside the smaller limit.
    layout.Resize(10 * LH, 500);
    // The offset was 232 and the new limit is 632 - 500 = 132, so Resize lowers it. Without that
    // the view would show blank space to the right of the text.
    QCOMPARE(layout.ScrollX(), std::int32_t(79 * CW - 500));

    // Wide enough for a whole line: offset back to 0, no bar.
    layout.Resize(10 * LH, 79 * CW);
    // The limit is 0 once the width equals the line's 632 px; the bar is gone at exactly this
    // width, not one pixel later.
    QCOMPARE(layout.ScrollX(), 0);
    QVERIFY(!layout.NeedsHorizontalBar());
    QVERIFY(!layout.ScrollHorizontal(5));
}

// A left margin moves every column right by its width and widens what scrolls across.
void CHexViewLayoutTest::marginShiftsTheColumns()
{
    SHexMetrics metrics = Metrics();
    // Only the margin is set; the column edges stay as they were. The layout has to add the margin
    // itself, both when it places the caret and when it maps a click back to a byte.
    metrics.nMarginLeft = CW;
    CHexViewLayout layout;
    layout.SetMetrics(metrics);
    layout.SetRegion(0x8000, 0x10000);
    layout.Resize(10 * LH, 400);
    QCOMPARE(layout.ContentWidth(), 80 * CW);
    QCOMPARE(layout.HorizontalLimit(), std::int64_t(80 * CW - 400));

    QRect rc;
    QVERIFY(layout.CaretPlacement(rc));
    // Byte 0 moves from 88 to 96 px by the margin's 8 px; the caret block keeps the size of one
    // character.
    QCOMPARE(rc, QRect(CW + 88, 0, 8, 16));
    std::int32_t nCaret = -1;
    QVERIFY(!layout.HitTest(CW - 1, 5, nCaret));  // the margin itself
    // The first pixel after the margin belongs to the address column, which selects the line's
    // first byte.
    QVERIFY(layout.HitTest(CW, 5, nCaret));
    QCOMPARE(nCaret, 0);
    QVERIFY(layout.HitTest(CW + 88 + 24, 5, nCaret));
    QCOMPARE(nCaret, 1);
    // The last pixel of the text column, 8 + 631 = 639, still hits byte 15; pixel 640 is past the
    // content and hits nothing.
    QVERIFY(layout.HitTest(CW + 631, 5, nCaret));
    QCOMPARE(nCaret, 15);
    QVERIFY(!layout.HitTest(CW + 632, 5, nCaret));

    // Fully right, the text column's last character ends at the page's right edge.
    layout.ScrollHorizontal(10'000);
    // The content is 640 px wide and scrolled by its limit of 240, so its right edge lies at 640 -
    // 240 = 400, the width of the page.
    QCOMPARE(layout.LineLeft() + std::int32_t(layout.CharLeft(15) + CW), 400);
    // Wide enough for margin and line: no bar.
    layout.Resize(10 * LH, 80 * CW);
    QVERIFY(!layout.NeedsHorizontalBar());
    QCOMPARE(layout.ScrollX(), 0);
    // One pixel short of the 640 px is enough to bring the bar back.
    layout.Resize(10 * LH, 80 * CW - 1);
    QVERIFY(layout.NeedsHorizontalBar());
}

// Each row gives the view and caret before a key, and both after it. Left and Right step through
// the offsets and so cross line ends, 15 to 16, while Up, Down and the page keys keep the column.
// The last column tells whether the view moved, which is when it has to be repainted.
void CHexViewLayoutTest::moveCaret_data()
{
    QTest::addColumn<std::int32_t>("scrollY");
    QTest::addColumn<std::int32_t>("caret");
    QTest::addColumn<ECaretKey>("key");
    QTest::addColumn<std::int32_t>("newCaret");
    QTest::addColumn<std::int32_t>("newScrollY");
    QTest::addColumn<bool>("repaint");

    const std::int32_t nEnd = std::int32_t(2038 * LH);  // scrolled to the last page
    QTest::newRow("right within a line") << 0 << 3 << ECaretKey::Right << 4 << 0 << false;
    QTest::newRow("right wraps to the next line") << 0 << 15 << ECaretKey::Right << 16 << 0 << false;
    QTest::newRow("left wraps to the line above") << 0 << 16 << ECaretKey::Left << 15 << 0 << false;
    QTest::newRow("left at offset 0 stays") << 0 << 0 << ECaretKey::Left << 0 << 0 << false;
    QTest::newRow("up in the first line stays") << 0 << 5 << ECaretKey::Up << 5 << 0 << false;
    QTest::newRow("right at the last byte stays") << nEnd << 0x7FFF << ECaretKey::Right << 0x7FFF << nEnd << false;
    QTest::newRow("down in the last line stays") << nEnd << LAST_LINE + 2 << ECaretKey::Down << LAST_LINE + 2 << nEnd << false;
    QTest::newRow("down off the page scrolls a line")
        << 0 << 9 * 16 + 4 << ECaretKey::Down << 10 * 16 + 4 << std::int32_t(LH) << true;
    QTest::newRow("up off the page scrolls a line")
        << std::int32_t(5 * LH) << 5 * 16 << ECaretKey::Up << 4 * 16 << std::int32_t(4 * LH) << true;
    QTest::newRow("page up near the top: own column, first line, view at top")
        << std::int32_t(3 * LH) << 5 * 16 + 7 << ECaretKey::PageUp << 7 << 0 << true;
    QTest::newRow("page down near the end: own column, last line, last page")
        << std::int32_t(2030 * LH) << 2040 * 16 + 9 << ECaretKey::PageDown << LAST_LINE + 9 << nEnd << true;
    QTest::newRow("page down in the middle")
        << 0 << 2 * 16 << ECaretKey::PageDown << 12 * 16 << std::int32_t(10 * LH) << true;
}

void CHexViewLayoutTest::moveCaret()
{
    QFETCH(std::int32_t, scrollY);
    QFETCH(std::int32_t, caret);
    QFETCH(ECaretKey, key);
    QFETCH(std::int32_t, newCaret);
    QFETCH(std::int32_t, newScrollY);
    QFETCH(bool, repaint);

    CHexViewLayout layout = MakeLayout();
    layout.ScrollVertical(scrollY);
    layout.SetCaret(caret);
    std::int32_t nDelta = 0;
    std::int32_t nScroll = 0;
    // KeyDeltas turns the key into a caret distance and a scroll distance without moving anything;
    // MoveCaret then applies them. With false as the last argument, a caret that stays on the page
    // does not scroll, as the rows for Left and Right show.
    layout.KeyDeltas(key, nDelta, nScroll);
    QCOMPARE(layout.MoveCaret(nDelta, nScroll, false), repaint);
    QCOMPARE(layout.Caret(), newCaret);
    QCOMPARE(layout.ScrollY(), newScrollY);
}

void CHexViewLayoutTest::caretOutOfSight()
{
    // Caret 40 lines below a page that shows lines 0..9.
    CHexViewLayout layout = MakeLayout();
    layout.SetCaret(50 * 16);
    QRect rc;

    // Toward the page: the caret moves alone until it shows.
    int nPresses = 0;
    while (!layout.CaretPlacement(rc)) {
        // The return value is false because the view stays put; only the caret changes.
        QVERIFY(!layout.MoveCaret(-16, -std::int32_t(LH), false));
        QCOMPARE(layout.ScrollY(), 0);
        // Keeps a caret that never comes into sight from turning the loop into an endless one.
        QVERIFY(++nPresses < 100);
    }
    QCOMPARE(nPresses, 41);
    QCOMPARE(layout.Caret(), 9 * 16);

    // Away from the page: caret and view move together, the caret stays out of sight.
    layout.SetCaret(50 * 16);
    QVERIFY(layout.MoveCaret(16, std::int32_t(LH), false));
    QCOMPARE(layout.Caret(), 51 * 16);
    QCOMPARE(layout.FirstLine(), 1u);
    QVERIFY(!layout.CaretPlacement(rc));

    // Held at the first line, further presses scroll the view alone until it shows.
    layout.ScrollVertical(100 * LH);
    layout.SetCaret(3);
    const std::uint32_t nFirst = layout.FirstLine();
    QVERIFY(layout.MoveCaret(-16, -std::int32_t(LH), false));
    QCOMPARE(layout.Caret(), 3);
    QCOMPARE(layout.FirstLine(), nFirst - 1);
}

// Rectangles are in client pixels with the horizontal scroll already subtracted. Being shown
// depends on the row alone: byte 47 lies at 296 + 168 = 464 px, outside the 400 px set up by the
// test, and still counts as shown.
void CHexViewLayoutTest::caretPlacement_data()
{
    QTest::addColumn<std::int32_t>("scrollY");
    QTest::addColumn<std::int32_t>("scrollX");
    QTest::addColumn<std::int32_t>("caret");
    QTest::addColumn<std::uint32_t>("nibble");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("inText");

    QTest::newRow("first byte, high digit") << 0 << 0 << 0 << 0u << true << QRect(88, 0, 8, 16) << false;
    QTest::newRow("low digit") << 0 << 0 << 0 << 1u << true << QRect(96, 0, 8, 16) << false;
    QTest::newRow("byte 7") << 0 << 0 << 7 << 0u << true << QRect(88 + 7 * 24, 0, 8, 16) << false;
    QTest::newRow("byte 8 in the second group") << 0 << 0 << 8 << 0u << true << QRect(296, 0, 8, 16) << false;
    QTest::newRow("line 2, byte 15") << 0 << 0 << 47 << 0u << true << QRect(296 + 7 * 24, 32, 8, 16) << false;
    QTest::newRow("scrolled right") << 0 << 50 << 0 << 0u << true << QRect(38, 0, 8, 16) << false;
    QTest::newRow("last whole row") << 0 << 0 << 9 * 16 << 0u << true << QRect(88, 9 * 16, 8, 16) << false;
    QTest::newRow("partly visible row: hidden") << 0 << 0 << 10 * 16 << 0u << false << QRect() << false;
    QTest::newRow("above the first line: hidden") << std::int32_t(2 * LH) << 0 << 16 << 0u << false << QRect() << false;
    QTest::newRow("odd scroll position: top row is the rounded-up line")
        << 20 << 0 << 32 << 0u << true << QRect(88, 0, 8, 16) << false;
    // In the text column the block covers the byte's character; a held digit does not move it.
    QTest::newRow("text column, first byte") << 0 << 0 << 0 << 0u << true << QRect(504, 0, 8, 16) << true;
    QTest::newRow("text column, line 2, byte 15, scrolled right")
        << 0 << 50 << 47 << 1u << true << QRect(504 + 15 * 8 - 50, 32, 8, 16) << true;
    QTest::newRow("text column, partly visible row: hidden") << 0 << 0 << 10 * 16 << 0u << false << QRect() << true;
}

void CHexViewLayoutTest::caretPlacement()
{
    QFETCH(std::int32_t, scrollY);
    QFETCH(std::int32_t, scrollX);
    QFETCH(std::int32_t, caret);
    QFETCH(std::uint32_t, nibble);
    QFETCH(bool, shown);
    QFETCH(QRect, rect);

    CHexViewLayout layout = MakeLayout(10 * LH + 5, 400);
    layout.ScrollVertical(scrollY);
    layout.ScrollHorizontal(scrollX);
    layout.SetCaret(caret);
    QFETCH(bool, inText);
    // The column has to be chosen before CaretPlacement is called, since the same caret offset
    // gives a rectangle in the hex digits or in the text.
    layout.SetCaretInText(inText);
    QRect rc;
    QCOMPARE(layout.CaretPlacement(rc, nibble != 0), shown);
    if (shown)
        QCOMPARE(rc, rect);
}

// The reverse of caretPlacement: a client point goes to a byte offset and a column. The horizontal
// scroll is added first, so point 47 at offset 40 is pixel 87, still in the address column. The
// row comes from the height: y = 50 is row 3 and gives offset 48. Where no hit is expected, the
// caret and column values are fillers.
void CHexViewLayoutTest::hitTest_data()
{
    QTest::addColumn<std::int32_t>("scrollY");
    QTest::addColumn<std::int32_t>("scrollX");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<std::int32_t>("caret");
    QTest::addColumn<bool>("inText");  // the click puts typing in the text column

    // Columns at 8 px a character: address 0..87, first group 88..279, separator 280..295,
    // second group 296..487, gap 488..503, text 504..631.
    QTest::newRow("address column: the line's first byte") << 0 << 0 << QPoint(10, 5) << true << 0 << false;
    QTest::newRow("address column, fourth row") << 0 << 0 << QPoint(10, 3 * 16 + 2) << true << 48 << false;
    QTest::newRow("blank before the bytes") << 0 << 0 << QPoint(87, 5) << true << 0 << false;
    QTest::newRow("first digit of byte 0") << 0 << 0 << QPoint(88, 5) << true << 0 << false;
    QTest::newRow("blank after byte 0") << 0 << 0 << QPoint(88 + 23, 5) << true << 0 << false;
    QTest::newRow("byte 1") << 0 << 0 << QPoint(88 + 24, 5) << true << 1 << false;
    QTest::newRow("blank after byte 7") << 0 << 0 << QPoint(279, 5) << true << 7 << false;
    QTest::newRow("between the groups: caret stays") << 0 << 0 << QPoint(280, 5) << false << 0 << false;
    QTest::newRow("dash between the groups: caret stays") << 0 << 0 << QPoint(290, 5) << false << 0 << false;
    QTest::newRow("byte 8") << 0 << 0 << QPoint(296, 5) << true << 8 << false;
    QTest::newRow("byte 15, third row") << 0 << 0 << QPoint(487, 2 * 16 + 15) << true << 47 << false;
    QTest::newRow("gap before the text: caret stays") << 0 << 0 << QPoint(488, 5) << false << 0 << false;
    QTest::newRow("gap's last pixel: caret stays") << 0 << 0 << QPoint(503, 5) << false << 0 << false;
    QTest::newRow("text column, first character") << 0 << 0 << QPoint(504, 5) << true << 0 << true;
    QTest::newRow("text column, character 5 of the fourth row")
        << 0 << 0 << QPoint(504 + 5 * 8 + 3, 3 * 16) << true << 53 << true;
    QTest::newRow("text column, last character") << 0 << 0 << QPoint(631, 5) << true << 15 << true;
    QTest::newRow("right of the text: caret stays") << 0 << 0 << QPoint(632, 5) << false << 0 << false;
    QTest::newRow("scrolled down") << std::int32_t(4 * LH) << 0 << QPoint(88, 16) << true << 5 * 16 << false;
    QTest::newRow("scrolled down, text column") << std::int32_t(4 * LH) << 0 << QPoint(512, 16) << true << 5 * 16 + 1 << true;
    QTest::newRow("scrolled right") << 0 << 88 << QPoint(0, 0) << true << 0 << false;
    QTest::newRow("scrolled right, address column partly out of sight")
        << 0 << 40 << QPoint(47, 0) << true << 0 << false;
    QTest::newRow("scrolled fully right, text column") << 0 << 232 << QPoint(504 - 232 + 8 * 7, 0) << true << 7 << true;
    QTest::newRow("last line at the end") << std::int32_t(2038 * LH) << 0 << QPoint(88, 9 * 16 + 2) << true << LAST_LINE << false;
    QTest::newRow("below the region's last line: caret stays")
        << std::int32_t(2038 * LH) << 0 << QPoint(88, 10 * 16 + 2) << false << 0 << false;
}

void CHexViewLayoutTest::hitTest()
{
    QFETCH(std::int32_t, scrollY);
    QFETCH(std::int32_t, scrollX);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    QFETCH(std::int32_t, caret);

    CHexViewLayout layout = MakeLayout(10 * LH, 400);
    layout.ScrollVertical(scrollY);
    layout.ScrollHorizontal(scrollX);
    QFETCH(bool, inText);
    std::int32_t nCaret = -1;
    // Starts as the opposite of the expected value, so the comparison passes only if HitTest
    // really writes it. The -1 in nCaret serves the same end.
    bool bInText = !inText;
    QCOMPARE(layout.HitTest(point.x(), point.y(), nCaret, &bInText), hit);
    if (hit) {
        QCOMPARE(nCaret, caret);
        QCOMPARE(bInText, inText);
    }
}

// While dragging, the point may leave the rows. Its height is then limited to the whole rows on
// the page, so y = -40 counts as the first and y = 500 as the tenth, but its x is judged as for a
// click: 285 lies between the groups and finds nothing at any height.
void CHexViewLayoutTest::dragHitTest_data()
{
    QTest::addColumn<std::int32_t>("scrollY");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<std::int32_t>("caret");

    const std::int32_t nEnd = std::int32_t(2038 * LH);
    QTest::newRow("on a row, as a click") << 0 << QPoint(88 + 24, 2 * 16 + 3) << true << 33;
    QTest::newRow("above the rows: the first row") << std::int32_t(5 * LH) << QPoint(88, -40) << true << 5 * 16;
    QTest::newRow("below: the last whole row") << 0 << QPoint(88, 500) << true << 9 * 16;
    // HitTest would have to take this row as row 10; a drag stays on row 9, so the result is a
    // line that is fully in sight.
    QTest::newRow("on the partly visible row: the last whole row") << 0 << QPoint(88, 10 * 16 + 2) << true << 9 * 16;
    QTest::newRow("below at the end: the region's last line") << nEnd << QPoint(296, 900) << true << LAST_LINE + 8;
    QTest::newRow("text column below") << 0 << QPoint(504 + 8 * 15, 900) << true << 9 * 16 + 15;
    QTest::newRow("between the groups: nothing") << 0 << QPoint(285, 500) << false << 0;
}

void CHexViewLayoutTest::dragHitTest()
{
    QFETCH(std::int32_t, scrollY);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    QFETCH(std::int32_t, caret);

    CHexViewLayout layout = MakeLayout();
    layout.ScrollVertical(scrollY);
    std::int32_t nCaret = -1;
    QCOMPARE(layout.DragHitTest(point.x(), point.y(), nCaret), hit);
    if (hit)
        QCOMPARE(nCaret, caret);
}

// Line targets replace the low hex digit, as a line holds 16 bytes: 0x125 goes to 0x120 or 0x12F.
// Region targets do not depend on the caret.
void CHexViewLayoutTest::jumpTarget_data()
{
    QTest::addColumn<std::int32_t>("caret");
    QTest::addColumn<ECaretKey>("key");
    QTest::addColumn<std::int32_t>("target");
    QTest::newRow("line start") << 0x125 << ECaretKey::LineStart << 0x120;
    QTest::newRow("line start at the start") << 0x120 << ECaretKey::LineStart << 0x120;
    QTest::newRow("line end") << 0x125 << ECaretKey::LineEnd << 0x12F;
    QTest::newRow("line end in the last line") << LAST_LINE + 3 << ECaretKey::LineEnd << 0x7FFF;
    QTest::newRow("region start") << 0x4321 << ECaretKey::RegionStart << 0;
    QTest::newRow("region end") << 0x21 << ECaretKey::RegionEnd << 0x7FFF;
}

void CHexViewLayoutTest::jumpTarget()
{
    QFETCH(std::int32_t, caret);
    QFETCH(ECaretKey, key);
    QFETCH(std::int32_t, target);
    CHexViewLayout layout = MakeLayout();
    layout.SetCaret(caret);
    QVERIFY(CHexViewLayout::IsJump(key));
    QCOMPARE(layout.JumpTarget(key), target);
    // Starting from 1 shows that KeyDeltas clears both values for a jump key. The way to move for
    // such keys is JumpTarget, and a leftover distance would move the caret a second time.
    std::int32_t nDelta = 1;
    std::int32_t nScroll = 1;
    layout.KeyDeltas(key, nDelta, nScroll);
    QCOMPARE(nDelta, 0);
    QCOMPARE(nScroll, 0);
}

void CHexViewLayoutTest::scrollCaretIntoView_data()
{
    QTest::addColumn<std::int32_t>("scrollY");
    QTest::addColumn<std::int32_t>("caret");
    QTest::addColumn<std::int32_t>("newScrollY");

    const std::int32_t nEnd = std::int32_t(2038 * LH);
    QTest::newRow("on the page: no scroll") << std::int32_t(2 * LH) << 0x45 << std::int32_t(2 * LH);
    QTest::newRow("above: its line on top") << std::int32_t(500 * LH) << 0x1005 << std::int32_t(0x100 * LH);
    QTest::newRow("below: its line the last whole row") << 0 << 0x1005 << std::int32_t((0x100 - 9) * LH);
    QTest::newRow("on the partly visible bottom row") << 0 << 0xA3 << std::int32_t(LH);
    QTest::newRow("top row cut by a wheel position") << 120 << 0x75 << std::int32_t(7 * LH);
    QTest::newRow("last line") << 0 << 0x7FF5 << nEnd;
}

void CHexViewLayoutTest::scrollCaretIntoView()
{
    QFETCH(std::int32_t, scrollY);
    QFETCH(std::int32_t, caret);
    QFETCH(std::int32_t, newScrollY);

    CHexViewLayout layout = MakeLayout();
    layout.ScrollVertical(scrollY);
    // Makes sure the start position was not clamped, because the expected return value is worked
    // out from scrollY.
    QCOMPARE(layout.ScrollY(), scrollY);
    layout.SetCaret(caret);
    QCOMPARE(layout.ScrollCaretIntoView(), newScrollY != scrollY);
    QCOMPARE(layout.ScrollY(), newScrollY);
    QCOMPARE(layout.Caret(), caret);
    QRect rc;
    QVERIFY(layout.CaretPlacement(rc));
}

void CHexViewLayoutTest::gotoScroll_data()
{
    QTest::addColumn<std::int32_t>("scrollY");
    QTest::addColumn<std::int32_t>("offset");
    QTest::addColumn<std::int32_t>("newScrollY");

    const std::int32_t nEnd = std::int32_t(2038 * LH);
    QTest::newRow("base from far down") << std::int32_t(500 * LH) << 0 << 0;
    QTest::newRow("below the page: its line on top") << 0 << 0x1005 << std::int32_t(0x100 * LH);
    QTest::newRow("above the page: its line on top") << std::int32_t(500 * LH) << 0x1005 << std::int32_t(0x100 * LH);
    QTest::newRow("last page: stops at the last page") << 0 << 0x7FF5 << nEnd;
    QTest::newRow("already on the page: no scroll") << std::int32_t(2 * LH) << 0x45 << std::int32_t(2 * LH);
}

void CHexViewLayoutTest::gotoScroll()
{
    QFETCH(std::int32_t, scrollY);
    QFETCH(std::int32_t, offset);
    QFETCH(std::int32_t, newScrollY);

    CHexViewLayout layout = MakeLayout();
    layout.ScrollVertical(scrollY);
    layout.SetCaret(offset);
    // GotoScroll takes no offset and works from the caret, so SetCaret has to come first. Its
    // result is a distance to scroll, passed on with a caret distance of 0 because the caret is
    // already in place.
    layout.MoveCaret(0, layout.GotoScroll(), true);
    QCOMPARE(layout.Caret(), offset);
    QCOMPARE(layout.ScrollY(), newScrollY);
    QRect rc;
    QVERIFY(layout.CaretPlacement(rc));
}

// The caret never leaves the region, and an offset outside keeps its column.
void CHexViewLayoutTest::setCaretKeepsItInTheRegion_data()
{
    QTest::addColumn<std::uint32_t>("end");
    QTest::addColumn<std::int32_t>("caret");
    QTest::addColumn<std::int32_t>("placed");
    QTest::newRow("inside") << 0x10000u << 0x123 << 0x123;
    QTest::newRow("last byte") << 0x10000u << LAST_LINE + 15 << LAST_LINE + 15;
    QTest::newRow("past the end, column kept") << 0x10000u << 0x8005 << LAST_LINE + 5;
    QTest::newRow("before the start, column kept") << 0x10000u << -11 << 5;
    QTest::newRow("region of one line") << 0x8010u << 0x25 << 5;
    // Eight bytes do not fill a line of 16, and the caret is then held at 0 even for offset 3,
    // which lies inside those bytes. An empty region gives 0 as well.
    QTest::newRow("region shorter than a line") << 0x8008u << 3 << 0;
    QTest::newRow("empty region") << 0x8000u << 7 << 0;
}

void CHexViewLayoutTest::setCaretKeepsItInTheRegion()
{
    QFETCH(std::uint32_t, end);
    QFETCH(std::int32_t, caret);
    QFETCH(std::int32_t, placed);
    CHexViewLayout layout;
    layout.SetMetrics(Metrics());
    layout.SetRegion(0x8000, end);
    layout.Resize(10 * LH, 1000);
    layout.SetCaret(caret);
    QCOMPARE(layout.Caret(), placed);
}

// The layout is plain arithmetic, and QRect and QPoint are simple value types, so the test needs
// no application object. The moc file is included below because the class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_APPLESS_MAIN(CHexViewLayoutTest)
#include "tst_HexViewLayout.moc"
