#include "views/HexViewLayout.h"

#include <algorithm>

namespace {

// A position moved by delta, kept in 0 .. limit; true when it changed.
bool ApplyScroll(std::int32_t& nPos, std::int64_t nDelta, std::int64_t nLimit)
{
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
    m_nLineHeight = metrics.nLineHeight;
    m_nDigitPairWidth = metrics.nDigitPairWidth;
    m_nByteStride = metrics.nByteStride;
    m_nHex1Left = metrics.nHex1Left;
    m_nHex1Right = metrics.nHex1Right;
    m_nHex2Left = metrics.nHex2Left;
    m_nHex2Right = metrics.nHex2Right;
    m_nLineWidth = metrics.nLineWidth;
    m_nTextLeft = metrics.nTextLeft;
    m_nCharWidth = metrics.nCharWidth;
    m_nMarginLeft = metrics.nMarginLeft;
    m_nTotalHeight = m_nLines * m_nLineHeight;
}

void CHexViewLayout::SetRegion(std::uint32_t nBaseAddress, std::uint32_t nEndAddress)
{
    m_nBaseAddress = nBaseAddress;
    m_nEndAddress = nEndAddress;
    m_nSize = nEndAddress - nBaseAddress;
    m_nLines = m_nSize / 16;
    m_nTotalHeight = m_nLineHeight * m_nLines;
}

std::uint32_t CHexViewLayout::FirstLine() const
{
    if (m_nLineHeight == 0 || m_nScrollY <= 0)
        return 0;
    return (std::uint32_t(m_nScrollY) + m_nLineHeight - 1) / m_nLineHeight;
}

std::uint32_t CHexViewLayout::RowCount(std::uint32_t nClientHeight) const
{
    if (m_nLines == 0 || m_nLineHeight == 0)
        return 0;
    return std::min(m_nLines - 1, nClientHeight / m_nLineHeight) + 1;
}

std::uint32_t CHexViewLayout::PageLines() const
{
    return m_nLineHeight == 0 ? 0 : m_nPageHeight / m_nLineHeight;
}

void CHexViewLayout::Resize(std::uint32_t nClientHeight, std::uint32_t nAvailWidth)
{
    if (m_nLineHeight != 0 && nClientHeight < m_nTotalHeight) {
        m_nPageHeight = (nClientHeight / m_nLineHeight) * m_nLineHeight;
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
    return std::max<std::int64_t>(0, std::int64_t(m_nTotalHeight) - m_nPageHeight);
}

std::int64_t CHexViewLayout::HorizontalLimit() const
{
    return std::max<std::int64_t>(0, std::int64_t(ContentWidth()) - m_nPageWidth);
}

bool CHexViewLayout::ScrollDelta(bool bVertical, EScrollCode nCode, std::int64_t nTrackPos,
                                 std::int64_t& nDelta) const
{
    // Across, a step is one character and a page the width in sight.
    const std::int64_t nLine = bVertical ? m_nLineHeight : std::max<std::uint32_t>(1, m_nCharWidth);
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

void CHexViewLayout::ClampCaret()
{
    if (m_nSize < 16)
        m_nCaret = 0;
    else if (m_nCaret < 0)
        m_nCaret &= 15;
    else if (std::uint32_t(m_nCaret) >= m_nSize)
        m_nCaret = static_cast<std::int32_t>((m_nCaret & 15) + m_nSize - 16);
}

bool CHexViewLayout::CaretPlacement(QRect& rc) const
{
    const std::int64_t nRel = std::int64_t(m_nCaret) - 16 * std::int64_t(FirstLine());
    if (nRel < 0)
        return false;
    const std::int64_t nRow = nRel / 16;
    const std::int64_t nCol = nRel % 16;
    if (nRow * m_nLineHeight >= m_nPageHeight)
        return false;
    std::int64_t x = HexLeft(std::uint32_t(nCol));
    if (m_nNibble != 0)
        x += m_nDigitPairWidth / 2;
    rc = QRect(int(x + LineLeft()), int(nRow * m_nLineHeight), int(m_nDigitPairWidth / 2),
               int(m_nLineHeight));
    return true;
}

bool CHexViewLayout::MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bForce)
{
    const std::int64_t nNew = std::int64_t(m_nCaret) + nDelta;
    if (m_nSize < 16)
        m_nCaret = 0;
    else if (nNew < 0)
        m_nCaret &= 15;
    else if (nNew >= m_nSize)
        m_nCaret = static_cast<std::int32_t>((m_nCaret & 15) + m_nSize - 16);
    else
        m_nCaret = static_cast<std::int32_t>(nNew);

    const std::int64_t nRel = std::int64_t(m_nCaret) - 16 * std::int64_t(FirstLine());
    const std::int64_t nPageBytes = std::int64_t(PageLines()) * 16;
    const bool bScroll = (nRel < 0 && (bForce || nDelta < 0))
                         || (nRel >= nPageBytes && (bForce || nDelta > 0));
    if (bScroll)
        ScrollVertical(nScroll);
    return bScroll;
}

void CHexViewLayout::KeyDeltas(ECaretKey nKey, std::int32_t& nCaretDelta, std::int32_t& nScroll) const
{
    const auto nPageBytes = static_cast<std::int32_t>(PageLines() * 16);
    const auto nPage = static_cast<std::int32_t>(m_nPageHeight);
    const auto nLine = static_cast<std::int32_t>(m_nLineHeight);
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
        nCaretDelta = -16;
        nScroll = -nLine;
        break;
    case ECaretKey::Right:
        nCaretDelta = 1;
        nScroll = nLine;
        break;
    case ECaretKey::Down:
        nCaretDelta = 16;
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
    const std::int32_t nLast = m_nSize == 0 ? 0 : static_cast<std::int32_t>(m_nSize - 1);
    switch (nKey) {
    case ECaretKey::LineStart:
        return m_nCaret & ~15;
    case ECaretKey::LineEnd:
        return std::min(m_nCaret | 15, nLast);
    case ECaretKey::RegionStart:
        return 0;
    case ECaretKey::RegionEnd:
        return nLast;
    default:
        return m_nCaret;
    }
}

std::uint32_t CHexViewLayout::HexLeft(std::uint32_t nColumn) const
{
    return nColumn < 8 ? m_nHex1Left + nColumn * m_nByteStride : m_nHex2Left + (nColumn - 8) * m_nByteStride;
}

bool CHexViewLayout::HitTest(std::int32_t x, std::int32_t y, std::int32_t& nCaret) const
{
    if (x < 0 || y < 0 || m_nLineHeight == 0 || m_nByteStride == 0)
        return false;
    const std::int64_t nX = std::int64_t(x) - LineLeft();
    if (nX < 0)
        return false;  // the margin
    const std::int64_t nLine = std::int64_t(FirstLine()) + std::uint32_t(y) / m_nLineHeight;
    if (nLine >= m_nLines)
        return false;  // the blank rows below the region's last line
    const std::int64_t nLineStart = nLine * 16;
    const std::int64_t nTextRight = std::int64_t(m_nTextLeft) + 16 * std::int64_t(m_nCharWidth);
    std::int64_t nOffset;
    if (nX < m_nHex1Left)
        nOffset = nLineStart;
    else if (nX < m_nHex1Right)
        nOffset = nLineStart + (nX - m_nHex1Left) / m_nByteStride;
    else if (nX >= m_nHex2Left && nX < m_nHex2Right)
        nOffset = nLineStart + 8 + (nX - m_nHex2Left) / m_nByteStride;
    else if (m_nCharWidth != 0 && nX >= m_nTextLeft && nX < nTextRight)
        nOffset = nLineStart + (nX - m_nTextLeft) / m_nCharWidth;
    else
        return false;
    nCaret = static_cast<std::int32_t>(nOffset);
    return true;
}

bool CHexViewLayout::DragHitTest(std::int32_t x, std::int32_t y, std::int32_t& nCaret) const
{
    if (m_nLineHeight == 0 || m_nLines == 0)
        return false;
    // Rows from the first in sight to the last whole one, never past the region's last line.
    const std::int64_t nRows = std::max<std::int64_t>(
        1, std::min<std::int64_t>(PageLines(), std::int64_t(m_nLines) - FirstLine()));
    const std::int64_t nY = std::clamp<std::int64_t>(y, 0, nRows * m_nLineHeight - 1);
    return HitTest(x, static_cast<std::int32_t>(nY), nCaret);
}

bool CHexViewLayout::ScrollCaretIntoView()
{
    if (m_nLineHeight == 0)
        return false;
    const std::int64_t nLine = m_nCaret / 16;
    const std::int64_t nFirst = FirstLine();
    const std::int64_t nPage = std::max<std::uint32_t>(1, PageLines());
    std::int64_t nTop;
    if (nLine < nFirst)
        nTop = nLine;
    else if (nLine >= nFirst + nPage)
        nTop = nLine - nPage + 1;
    else
        return false;
    return ScrollVertical(nTop * m_nLineHeight - m_nScrollY);
}

std::int32_t CHexViewLayout::GotoScroll() const
{
    return static_cast<std::int32_t>((m_nCaret / 16) * std::int64_t(m_nLineHeight) - m_nScrollY);
}
