#pragma once
// The geometry of a hex view without a widget: the region, the measured columns, the scroll
// positions and the caret, with the arithmetic that scrolling, hit tests and caret moves share.

#include "drive/HexLineFormat.h"

#include <QRect>

#include <cstdint>

// Scroll bar codes a view handles; the ignored ones change nothing and repaint nothing.
enum class EScrollCode
{
    LineUp,         // also line left
    LineDown,       // also line right
    PageUp,         // also page left
    PageDown,       // also page right
    ThumbTrack,
    ThumbPosition,  // ignored
    Top,            // also the left end
    Bottom,         // also the right end
    EndScroll,      // ignored
};

enum class ECaretKey
{
    PageUp,
    PageDown,
    Left,
    Up,
    Right,
    Down,
    // Jumps: the caret goes straight to its target, which the view then scrolls into sight.
    LineStart,
    LineEnd,
    RegionStart,
    RegionEnd,
};

// Pixel widths measured from the view's font.
struct SHexMetrics
{
    std::uint32_t nLineHeight = 0;
    std::uint32_t nDigitPairWidth = 0;  // "00"
    std::uint32_t nByteStride = 0;      // "00 "
    std::uint32_t nHex1Left = 0;        // "00000000   "
    std::uint32_t nHex1Right = 0;       // ... + eight "00 "
    std::uint32_t nHex2Left = 0;        // ... + "- "
    std::uint32_t nHex2Right = 0;       // ... + eight "00 "
    std::uint32_t nTextLeft = 0;        // ... + "  ": where the text column starts
    std::uint32_t nCharWidth = 0;       // "0": one character of the text column
    std::uint32_t nLineWidth = 0;       // a whole formatted line
    std::uint32_t nMarginLeft = 0;      // blank room left of the address column
};

class CHexViewLayout
{
public:
    void SetMetrics(const SHexMetrics& metrics);
    // The window [nBaseAddress, nEndAddress) in whole 16-byte lines; sets the total height.
    void SetRegion(std::uint32_t nBaseAddress, std::uint32_t nEndAddress);

    // First visible line: the scroll position divided by the line height, rounded up.
    std::uint32_t FirstLine() const;
    // Rows a paint of that client height draws and reads: the partly visible bottom row
    // included, never more than the region has lines.
    std::uint32_t RowCount(std::uint32_t nClientHeight) const;
    std::uint32_t PageLines() const;
    std::uint32_t LineAddress(std::uint32_t nLine) const { return m_nBaseAddress + HEX_LINE_BYTES * nLine; }

    // The client area changed. nAvailWidth is the width a line may take before the horizontal
    // scroll bar is needed. Clamps both positions and the caret.
    void Resize(std::uint32_t nClientHeight, std::uint32_t nAvailWidth);
    std::int64_t VerticalLimit() const;
    std::int64_t HorizontalLimit() const;
    // The horizontal extent: the margin and a whole line.
    std::uint32_t ContentWidth() const { return m_metrics.nMarginLeft + m_metrics.nLineWidth; }
    bool NeedsHorizontalBar() const { return m_nPageWidth != 0 && m_nPageWidth < ContentWidth(); }
    // Client x of a line's first character.
    std::int32_t LineLeft() const { return std::int32_t(m_metrics.nMarginLeft) - m_nScrollX; }
    // Line x of the hex digits and of the character of byte nColumn (0 to 15) of a line.
    std::uint32_t HexLeft(std::uint32_t nColumn) const;
    std::uint32_t CharLeft(std::uint32_t nColumn) const { return m_metrics.nTextLeft + nColumn * m_metrics.nCharWidth; }

    // The pixel delta a scroll code asks for; false for the codes that are ignored. The track
    // position is used by ThumbTrack only.
    bool ScrollDelta(bool bVertical, EScrollCode nCode, std::int64_t nTrackPos,
                     std::int64_t& nDelta) const;
    // Applies a delta clamped to the limits; true when the position changed.
    bool ScrollVertical(std::int64_t nDelta);
    bool ScrollHorizontal(std::int64_t nDelta);

    // Keeps the caret inside the region, in its own column.
    void ClampCaret();
    // Where the caret block stands in client coordinates: in the hex column over a digit (the
    // low one while a high one is held), in the text column over the character; false when it
    // is out of sight (above the first line or in or below the partly visible bottom row).
    bool CaretPlacement(QRect& rc, bool bLowDigit = false) const;
    // Client rectangle of the caret's row, empty when the row is out of sight.
    QRect CaretRow(std::int32_t nClientWidth) const;
    // Moves the caret by nDelta bytes and scrolls by nScroll pixels when the caret has left the
    // page in the direction it moved (or always when forced). True when the view scrolled or
    // at least tried to: the caller then repaints.
    bool MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bForce);
    // The caret and scroll deltas of a navigation key (not of a jump).
    void KeyDeltas(ECaretKey nKey, std::int32_t& nCaretDelta, std::int32_t& nScroll) const;
    static bool IsJump(ECaretKey nKey) { return nKey >= ECaretKey::LineStart; }
    // Where a jump puts the caret: its line's first or last byte, the region's first or last.
    std::int32_t JumpTarget(ECaretKey nKey) const;
    // The caret offset a click at client point (x, y) selects: the byte under a hex column, the
    // byte of the character under the text column, the line's first byte on the address column.
    // False anywhere else (separators, margins, rows past the region's end): the caret stays.
    // pInText, when given, learns whether the click was on the text column.
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t& nCaret, bool* pInText = nullptr) const;
    // The byte a drag has reached at (x, y): as HitTest, with y kept within the whole visible
    // rows and the region. False where HitTest finds no byte of the line.
    bool DragHitTest(std::int32_t x, std::int32_t y, std::int32_t& nCaret) const;
    // Scrolls the least that makes the caret's line a whole visible row. True when it scrolled.
    bool ScrollCaretIntoView();
    // The scroll delta that puts the caret's line at the top.
    std::int32_t GotoScroll() const;

    const SHexMetrics& Metrics() const { return m_metrics; }
    std::uint32_t LineHeight() const { return m_metrics.nLineHeight; }
    std::uint32_t BaseAddress() const { return m_nBaseAddress; }
    std::uint32_t EndAddress() const { return m_nEndAddress; }
    std::uint32_t Size() const { return m_nSize; }
    std::uint32_t Lines() const { return m_nLines; }
    std::uint32_t TotalHeight() const { return m_nTotalHeight; }
    std::uint32_t PageHeight() const { return m_nPageHeight; }
    std::uint32_t PageWidth() const { return m_nPageWidth; }
    std::int32_t ScrollY() const { return m_nScrollY; }
    std::int32_t ScrollX() const { return m_nScrollX; }
    // Offset of the caret's byte from the region's base.
    std::int32_t Caret() const { return m_nCaret; }
    // Puts the caret on offset nCaret, clamped as ClampCaret does.
    void SetCaret(std::int32_t nCaret);
    // Which column the caret types in: the hex digits or the text characters.
    bool CaretInText() const { return m_bCaretInText; }
    void SetCaretInText(bool bInText) { m_bCaretInText = bInText; }

private:
    SHexMetrics m_metrics;
    std::uint32_t m_nLines = 0;
    std::uint32_t m_nTotalHeight = 0;
    std::uint32_t m_nPageHeight = 0;
    std::uint32_t m_nPageWidth = 0;
    std::uint32_t m_nBaseAddress = 0;
    std::uint32_t m_nEndAddress = 0;
    std::uint32_t m_nSize = 0;
    std::int32_t m_nScrollY = 0;
    std::int32_t m_nScrollX = 0;
    std::int32_t m_nCaret = 0;
    bool m_bCaretInText = false;
};
