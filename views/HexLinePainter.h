#pragma once
// Draws the rows and the column header of a hex view. The glyphs of all visible rows are
// gathered by colour and drawn as a few glyph runs at the measured character pitch, which
// skips text shaping (the text is plain fixed-pitch ASCII) and keeps a full repaint cheap.

#include "drive/HexLineFormat.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>

#include <array>
#include <utility>
#include <cstdint>
#include <vector>

class CHexCaretEditor;
class CHexChangeTracker;
class CHexSelection;
class CHexViewLayout;
class QPainter;
class QPalette;
class QRect;

// A view's colours, every one opaque, taken from its palette so light and dark themes both
// read well.
struct SHexColors
{
    QColor base;
    QColor text;
    QColor muted;          // addresses, captions and bytes not read
    QColor changed;        // behind a byte that differs from the read before
    QColor differs;        // behind a byte that differs from the compared reference
    QColor pending;        // a byte whose first digit is typed and not yet written
    QColor selection;
    QColor selectionText;
    QColor headerBase;
    QColor headerLine;
    QColor label;          // the line under a labelled byte
};

SHexColors HexColors(const QPalette& palette);

// The contrast ratio of two opaque colours by their relative luminance, 1 (equal) to 21
// (black on white), as accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);
// The least contrast of the changed-byte tint against the view's base: what the light
// palette's tint has, so that a dark palette shows changes no fainter.
constexpr double CHANGED_TINT_CONTRAST = 2.2;

class CHexLinePainter
{
public:
    explicit CHexLinePainter(const QFont& font);

    // The rows in rcDirty: line nFirstLine + i from the tracker's bytes 16 i on. While the
    // editor holds a typed digit, the caret's byte shows it, marked as not yet written.
    void DrawRows(QPainter& painter, const QRect& rcDirty, const CHexViewLayout& layout,
                  const CHexChangeTracker& tracker, const CHexSelection& selection, std::uint32_t nFirstLine,
                  const CHexCaretEditor& editor, const SHexColors& colors);
    // The labelled bytes of the next rows drawn, by index into the tracker's bytes: byte i
    // belongs to label labelOf[i] - 1, 0 for none. Adjacent bytes of one label are underlined
    // as one run, those of two labels apart.
    void SetLabelled(std::vector<std::uint16_t> labelOf) { m_labelOf = std::move(labelOf); }
    bool IsLabelled(std::uint32_t nIndex) const { return nIndex < m_labelOf.size() && m_labelOf[nIndex] != 0; }
    // The bytes of the next rows drawn that differ from a compare's reference, by index into
    // the tracker's bytes (non-zero: differs); empty while nothing is compared.
    void SetDiffering(std::vector<std::uint8_t> differs) { m_differs = std::move(differs); }
    bool IsDiffering(std::uint32_t nIndex) const { return nIndex < m_differs.size() && m_differs[nIndex] != 0; }

    // The captions over the columns, in a band nHeight pixels high.
    void DrawHeader(QPainter& painter, const QRect& rcDirty, const CHexViewLayout& layout, int nHeight,
                    const SHexColors& colors);

private:
    enum EInk
    {
        INK_TEXT,
        INK_MUTED,
        INK_SELECTED,
        INK_PENDING,
        INK_COUNT
    };

    using CInks = std::array<std::uint8_t, HEX_LINE_LENGTH>;  // an ink for each character of a line

    void AddLine(const QString& strLine, const CInks& inks, qreal x, qreal yBaseline);
    void Flush(QPainter& painter, const SHexColors& colors);

    QFont m_font;
    QRawFont m_rawFont;
    std::vector<quint32> m_glyphOfChar;  // by Latin-1 code; empty when drawText has to do
    qreal m_fCharAdvance = 0;
    int m_nAscent = 0;
    struct SBatch
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::array<SBatch, INK_COUNT> m_batches;
    // Without glyphs: the text of each line in each ink, with blanks elsewhere.
    struct SFallbackLine
    {
        QPointF pt;
        QString strText;
        int nInk;
    };
    std::vector<SFallbackLine> m_fallback;
    std::vector<std::uint16_t> m_labelOf;
    std::vector<std::uint8_t> m_differs;
};
