/*
 * Works out the hex view's geometry in numbers alone: which lines are in sight, where the caret's
 * rectangle falls, which byte a point hits and how far a scroll may go. It draws nothing; the view
 * applies the results to its scroll bars and screen. SetMetrics and SetRegion store the sizes from
 * which Resize derives the page, the scroll positions and a valid caret, so Resize belongs after
 * either. Scroll positions are pixels, the caret is a byte offset from the region's base address,
 * and FirstLine links the two for placement, hit tests and scrolling.
 */
#include "views/HexViewLayout.h"

#include "drive/HexLineFormat.h"

#include <algorithm>

namespace {

constexpr std::int32_t LINE = HEX_LINE_BYTES;
// Works as a mask only while LINE is a power of two.
constexpr std::int32_t COLUMN_MASK = LINE - 1;  // a caret's column within its line

// A position moved by delta, kept in 0 .. limit; true when it changed.
bool ApplyScroll(std::int32_t& nPos, std::int64_t nDelta, std::int64_t nLimit)
{
    // Summed in 64 bits, so a large delta cannot wrap. The delta is then cut to what fits:
    // position 30 moved by -50 becomes a move of -30, ending at 0.
    const std::int64_t nNew = std::int64_t(nPos) + nDelta;
    if (nNew < 0)
        nDelta = -std::int64_t(nPos);
    else if (nNew > nLimit)
        nDelta = nLimit - nPos;
    if (nDelta == 0)
        return false;
    nPos = static_cast<std::int32_t>(nPos + nDelta);
    return true;
}

} // namespace

void CHexViewLayout::SetMetrics(const SHexMetrics& metrics)
{
    m_metrics = metrics;
    m_nTotalHeight = m_nLines * m_metrics.nLineHeight;
}

// The end address is exclusive. Page size, scroll position and caret still belong to the old
// region until Resize runs.
void CHexViewLayout::SetRegion(std::uint32_t nBaseAddress, std::uint32_t nEndAddress)
{
    m_nBaseAddress = nBaseAddress;
    m_nEndAddress = nEndAddress;
    m_nSize = nEndAddress - nBaseAddress;
    // Whole lines only: 40 bytes make 2 lines of 16.
    m_nLines = m_nSize / LINE;
    m_nTotalHeight = m_metrics.nLineHeight * m_nLines;
}

std::uint32_t CHexViewLayout::FirstLine() const
{
    if (m_metrics.nLineHeight == 0 || m_nScrollY <= 0)
        return 0;
    return (std::uint32_t(m_nScrollY) + m_metrics.nLineHeight - 1) / m_metrics.nLineHeight;
}

std::uint32_t CHexViewLayout::RowCount(std::uint32_t nClientHeight) const
{
    if (m_nLines == 0 || m_metrics.nLineHeight == 0)
        return 0;
    return std::min(m_nLines - 1, nClientHeight / m_metrics.nLineHeight) + 1;
}

std::uint32_t CHexViewLayout::PageLines() const
{
    return m_metrics.nLineHeight == 0 ? 0 : m_nPageHeight / m_metrics.nLineHeight;
}

void CHexViewLayout::Resize(std::uint32_t nClientHeight, std::uint32_t nAvailWidth)
{
    if (m_metrics.nLineHeight != 0 && nClientHeight < m_nTotalHeight) {
        m_nPageHeight = (nClientHeight / m_metrics.nLineHeight) * m_metrics.nLineHeight;
        m_nScrollY = static_cast<std::int32_t>(std::min<std::int64_t>(m_nScrollY, VerticalLimit()));
    } else {
        // The whole region fits (or there is none): one page, nothing to scroll.
        m_nPageHeight = m_nTotalHeight;
        m_nScrollY = 0;
    }

    if (nAvailWidth < ContentWidth()) {
        m_nPageWidth = nAvailWidth;
        m_nScrollX = static_cast<std::int32_t>(std::min<std::int64_t>(m_nScrollX, HorizontalLimit()));
    } else {
        m_nPageWidth = ContentWidth();
        m_nScrollX = 0;
    }
    ClampCaret();
}

std::int64_t CHexViewLayout::VerticalLimit() const
{
    // The floor of 0 matters between SetRegion and Resize, when the old page can be taller than a
    // new, smaller region.
    return std::max<std::int64_t>(0, std::int64_t(m_nTotalHeight) - m_nPageHeight);
}

std::int64_t CHexViewLayout::HorizontalLimit() const
{
    return std::max<std::int64_t>(0, std::int64_t(ContentWidth()) - m_nPageWidth);
}

// Turns a scroll bar action into a signed pixel distance without applying it. The distance may
// overshoot either end, since ApplyScroll cuts it down. On false nDelta is left unset.
bool CHexViewLayout::ScrollDelta(bool bVertical, EScrollCode nCode, std::int64_t nTrackPos,
                                 std::int64_t& nDelta) const
{
    // Across, a step is one character and a page the width in sight.
    const std::int64_t nLine = bVertical ? m_metrics.nLineHeight : std::max<std::uint32_t>(1, m_metrics.nCharWidth);
    const std::int64_t nPage = bVertical ? m_nPageHeight : m_nPageWidth;
    const std::int64_t nPos = bVertical ? m_nScrollY : m_nScrollX;
    switch (nCode) {
    case EScrollCode::LineUp:
        nDelta = -nLine;
        return true;
    case EScrollCode::LineDown:
        nDelta = nLine;
        return true;
    case EScrollCode::PageUp:
        nDelta = -nPage;
        return true;
    case EScrollCode::PageDown:
        nDelta = nPage;
        return true;
    case EScrollCode::ThumbTrack:
        // The thumb reports an absolute position, the scroll methods take a distance.
        nDelta = nTrackPos - nPos;
        return true;
    case EScrollCode::Top:
        nDelta = -nPos;
        return true;
    case EScrollCode::Bottom:
        nDelta = (bVertical ? VerticalLimit() : HorizontalLimit()) - nPos;
        return true;
    case EScrollCode::ThumbPosition:
    case EScrollCode::EndScroll:
        break;
    }
    return false;
}

bool CHexViewLayout::ScrollVertical(std::int64_t nDelta)
{
    return ApplyScroll(m_nScrollY, nDelta, VerticalLimit());
}

bool CHexViewLayout::ScrollHorizontal(std::int64_t nDelta)
{
    return ApplyScroll(m_nScrollX, nDelta, HorizontalLimit());
}

// Brings a stray caret back to the first or last line in the same column. In a region of 256
// bytes, 260 is column 4 and becomes 4 + 256 - 16 = 244; -1 becomes 15. A region shorter than one
// line holds the caret at 0.
void CHexViewLayout::ClampCaret()
{
    if (m_nSize < std::uint32_t(LINE))
        m_nCaret = 0;
    else if (m_nCaret < 0)
        m_nCaret &= 15;
    else if (std::uint32_t(m_nCaret) >= m_nSize)
        m_nCaret = static_cast<std::int32_t>((m_nCaret & COLUMN_MASK) + m_nSize - LINE);
}

// False means the caret is outside the page's whole lines, and rc is then untouched. A row cut off
// at the bottom counts as outside, because m_nPageHeight excludes it. bLowDigit matters in the hex
// column only.
bool CHexViewLayout::CaretPlacement(QRect& rc, bool bLowDigit) const
{
    const std::int64_t nRel = std::int64_t(m_nCaret) - LINE * std::int64_t(FirstLine());
    if (nRel < 0)
        return false;
    const std::int64_t nRow = nRel / LINE;
    const std::int64_t nCol = nRel % LINE;
    if (nRow * m_metrics.nLineHeight >= m_nPageHeight)
        return false;
    if (m_bCaretInText) {
        rc = QRect(int(CharLeft(std::uint32_t(nCol)) + LineLeft()), int(nRow * m_metrics.nLineHeight),
                   int(m_metrics.nCharWidth), int(m_metrics.nLineHeight));
        return true;
    }
    std::int64_t x = HexLeft(std::uint32_t(nCol));
    if (bLowDigit)
        x += m_metrics.nDigitPairWidth / 2;
    rc = QRect(int(x + LineLeft()), int(nRow * m_metrics.nLineHeight), int(m_metrics.nDigitPairWidth / 2),
               int(m_metrics.nLineHeight));
    return true;
}

// Gives an empty rectangle when the caret's row is out of sight.
QRect CHexViewLayout::CaretRow(std::int32_t nClientWidth) const
{
    const std::int64_t nRow = std::int64_t(m_nCaret / LINE) - FirstLine();
    if (nRow < 0 || nRow * m_metrics.nLineHeight >= m_nPageHeight)
        return {};
    return QRect(0, int(nRow * m_metrics.nLineHeight), nClientWidth, int(m_metrics.nLineHeight));
}

// Moves the caret first, then scrolls by nScroll only if the caret ended outside the page. Unless
// forced, it must also have moved towards the side it left by. The result says that a scroll was
// called for, even if the limits allowed no movement.
bool CHexViewLayout::MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bForce)
{
    const std::int64_t nNew = std::int64_t(m_nCaret) + nDelta;
    if (m_nSize < std::uint32_t(LINE))
        m_nCaret = 0;
    else if (nNew < 0)
        m_nCaret &= 15;
    else if (nNew >= m_nSize)
        m_nCaret = static_cast<std::int32_t>((m_nCaret & COLUMN_MASK) + m_nSize - LINE);
    else
        m_nCaret = static_cast<std::int32_t>(nNew);

    const std::int64_t nRel = std::int64_t(m_nCaret) - LINE * std::int64_t(FirstLine());
    const std::int64_t nPageBytes = std::int64_t(PageLines()) * LINE;
    const bool bScroll = (nRel < 0 && (bForce || nDelta < 0))
                         || (nRel >= nPageBytes && (bForce || nDelta > 0));
    if (bScroll)
        ScrollVertical(nScroll);
    return bScroll;
}

// Pairs a caret step in bytes with a scroll in pixels over the same number of lines, ready for
// MoveCaret: a page of 10 lines, each 10 high, gives 160 bytes and 100 pixels. Jump keys get
// zeros, as JumpTarget answers for them.
void CHexViewLayout::KeyDeltas(ECaretKey nKey, std::int32_t& nCaretDelta, std::int32_t& nScroll) const
{
    const auto nPageBytes = static_cast<std::int32_t>(PageLines() * LINE);
    const auto nPage = static_cast<std::int32_t>(m_nPageHeight);
    const auto nLine = static_cast<std::int32_t>(m_metrics.nLineHeight);
    switch (nKey) {
    case ECaretKey::PageUp:
        nCaretDelta = -nPageBytes;
        nScroll = -nPage;
        break;
    case ECaretKey::PageDown:
        nCaretDelta = nPageBytes;
        nScroll = nPage;
        break;
    case ECaretKey::Left:
        nCaretDelta = -1;
        nScroll = -nLine;
        break;
    case ECaretKey::Up:
        nCaretDelta = -LINE;
        nScroll = -nLine;
        break;
    case ECaretKey::Right:
        nCaretDelta = 1;
        nScroll = nLine;
        break;
    case ECaretKey::Down:
        nCaretDelta = LINE;
        nScroll = nLine;
        break;
    case ECaretKey::LineStart:
    case ECaretKey::LineEnd:
    case ECaretKey::RegionStart:
    case ECaretKey::RegionEnd:
        nCaretDelta = 0;
        nScroll = 0;
        break;
    }
}

std::int32_t CHexViewLayout::JumpTarget(ECaretKey nKey) const
{
    // The test for 0 keeps the unsigned subtraction from wrapping in an empty region.
    const std::int32_t nLast = m_nSize == 0 ? 0 : static_cast<std::int32_t>(m_nSize - 1);
    switch (nKey) {
    case ECaretKey::LineStart:
        // Clearing the column bits takes 37 to 32; setting them, for the line's end, takes it to
        // 47.
        return m_nCaret & ~COLUMN_MASK;
    case ECaretKey::LineEnd:
        return std::min(m_nCaret | COLUMN_MASK, nLast);
    case ECaretKey::RegionStart:
        return 0;
    case ECaretKey::RegionEnd:
        return nLast;
    default:
        return m_nCaret;
    }
}

// Measured from the line's left edge; callers add LineLeft.
std::uint32_t CHexViewLayout::HexLeft(std::uint32_t nColumn) const
{
    // Two groups of eight, split by the "- " gap.
    constexpr std::uint32_t nGroup = LINE / 2;
    return nColumn < nGroup ? m_metrics.nHex1Left + nColumn * m_metrics.nByteStride
                            : m_metrics.nHex2Left + (nColumn - nGroup) * m_metrics.nByteStride;
}

// Finds the byte under a point, and whether it was hit in the text column. On false, neither
// output is written.
bool CHexViewLayout::HitTest(std::int32_t x, std::int32_t y, std::int32_t& nCaret, bool* pInText) const
{
    if (x < 0 || y < 0 || m_metrics.nLineHeight == 0 || m_metrics.nByteStride == 0)
        return false;
    const std::int64_t nX = std::int64_t(x) - LineLeft();
    if (nX < 0)
        return false;  // the margin
    const std::int64_t nLine = std::int64_t(FirstLine()) + std::uint32_t(y) / m_metrics.nLineHeight;
    if (nLine >= m_nLines)
        return false;  // the blank rows below the region's last line
    const std::int64_t nLineStart = nLine * LINE;
    const std::int64_t nTextRight = std::int64_t(m_metrics.nTextLeft) + LINE * std::int64_t(m_metrics.nCharWidth);
    std::int64_t nOffset;
    bool bInText = false;
    // Anything left of the first hex group picks the line's first byte, while the gaps further
    // right fall through to false.
    if (nX < m_metrics.nHex1Left)
        nOffset = nLineStart;
    else if (nX < m_metrics.nHex1Right)
        nOffset = nLineStart + (nX - m_metrics.nHex1Left) / m_metrics.nByteStride;
    else if (nX >= m_metrics.nHex2Left && nX < m_metrics.nHex2Right)
        nOffset = nLineStart + LINE / 2 + (nX - m_metrics.nHex2Left) / m_metrics.nByteStride;
    else if (m_metrics.nCharWidth != 0 && nX >= m_metrics.nTextLeft && nX < nTextRight) {
        // The column comes from whole character widths: 35 pixels into the text, with characters
        // 10 wide, is column 3.
        nOffset = nLineStart + (nX - m_metrics.nTextLeft) / m_metrics.nCharWidth;
        bInText = true;
    } else {
        return false;
    }
    nCaret = static_cast<std::int32_t>(nOffset);
    if (pInText != nullptr)
        *pInText = bInText;
    return true;
}

bool CHexViewLayout::DragHitTest(std::int32_t x, std::int32_t y, std::int32_t& nCaret) const
{
    if (m_metrics.nLineHeight == 0 || m_nLines == 0)
        return false;
    // Rows from the first in sight to the last whole one, never past the region's last line.
    const std::int64_t nRows = std::max<std::int64_t>(
        1, std::min<std::int64_t>(PageLines(), std::int64_t(m_nLines) - FirstLine()));
    // With 10 rows of 20 pixels, y is held in 0 .. 199, so a pointer far below picks the tenth
    // row. x is not held, so a drag over a gap still fails.
    const std::int64_t nY = std::clamp<std::int64_t>(y, 0, nRows * m_metrics.nLineHeight - 1);
    return HitTest(x, static_cast<std::int32_t>(nY), nCaret);
}

bool CHexViewLayout::ScrollCaretIntoView()
{
    if (m_metrics.nLineHeight == 0)
        return false;
    const std::int64_t nLine = m_nCaret / LINE;
    const std::int64_t nFirst = FirstLine();
    // Counting a page of no whole lines as one keeps the target from passing the caret's own line.
    const std::int64_t nPage = std::max<std::uint32_t>(1, PageLines());
    std::int64_t nTop;
    if (nLine < nFirst)
        nTop = nLine;
    else if (nLine >= nFirst + nPage)
        nTop = nLine - nPage + 1;
    else
        return false;
    return ScrollVertical(nTop * m_metrics.nLineHeight - m_nScrollY);
}

// The distance that puts the caret's line at the top, so the caret must be set before this is
// asked. Near the region's end the scroll limit stops it short.
std::int32_t CHexViewLayout::GotoScroll() const
{
    return static_cast<std::int32_t>((m_nCaret / LINE) * std::int64_t(m_metrics.nLineHeight) - m_nScrollY);
}

void CHexViewLayout::SetCaret(std::int32_t nCaret)
{
    m_nCaret = nCaret;
    ClampCaret();
}
