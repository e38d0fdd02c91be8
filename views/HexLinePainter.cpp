#include "views/HexLinePainter.h"

#include "views/HexCaretEditor.h"
#include "views/HexChangeTracker.h"
#include "views/HexSelection.h"
#include "views/HexViewLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <QRect>

#include <cmath>

namespace {

// The byte a character of a formatted line shows, -1 for the address and the separators.
struct SCharMap
{
    std::array<std::int8_t, HEX_LINE_LENGTH> byteOf{};
    SCharMap()
    {
        byteOf.fill(-1);
        for (int b = 0; b < HEX_LINE_BYTES; ++b) {
            const int nHex = HexDigitsColumn(b);
            byteOf[nHex] = byteOf[nHex + 1] = static_cast<std::int8_t>(b);
            byteOf[HexTextColumn(b)] = static_cast<std::int8_t>(b);
        }
    }
};
const SCharMap s_charMap;

// The byte nByte of a formatted line as it shows while its high digit is typed: the typed
// digit over the old low digit, and the character of that byte. A byte not read shows the
// typed digit and "?".
void ShowPending(QString& strLine, int nByte, bool bRead, std::uint8_t byOld, const CHexCaretEditor& editor)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    const int nHex = HexDigitsColumn(nByte);
    if (!bRead) {
        strLine[nHex] = QLatin1Char(HEX[editor.HeldDigit()]);
        return;
    }
    const std::uint8_t byShown = editor.Shown(byOld);
    strLine[nHex] = QLatin1Char(HEX[byShown >> 4]);
    strLine[nHex + 1] = QLatin1Char(HEX[byShown & 0x0F]);
    std::uint8_t byChar = 0;
    strLine[HexTextColumn(nByte)] = CHexCaretEditor::AsciiByte(QChar(byShown), byChar) ? QLatin1Char(char(byChar)) : QLatin1Char('.');
}

QColor Blend(const QColor& under, const QColor& over, qreal fOver)
{
    const auto mix = [fOver](qreal a, qreal b) { return a + (b - a) * fOver; };
    return QColor::fromRgbF(float(mix(under.redF(), over.redF())), float(mix(under.greenF(), over.greenF())),
                            float(mix(under.blueF(), over.blueF())));
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& color) {
        const auto channel = [](float f) {
            return f <= 0.03928f ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double dA = luminance(a) + 0.05;
    const double dB = luminance(b) + 0.05;
    return dA > dB ? dA / dB : dB / dA;
}

SHexColors HexColors(const QPalette& palette)
{
    SHexColors c;
    c.base = palette.color(QPalette::Base);
    c.text = palette.color(QPalette::Text);
    // Drawn opaque: a translucent pen would cost blending on every glyph.
    const QColor placeholder = palette.color(QPalette::PlaceholderText);
    c.muted = Blend(c.base, placeholder, placeholder.alphaF());
    if (c.muted == c.text || c.muted == c.base)
        c.muted = Blend(c.base, c.text, 0.5);
    // A light tint of the link colour; on a dark base the same share of it is fainter, so it
    // grows until the tint stands out as much, while the text on it still reads easily.
    const QColor link = palette.color(QPalette::Link);
    for (int nPercent = 35; nPercent <= 70; nPercent += 5) {
        const QColor tint = Blend(c.base, link, nPercent / 100.0);
        if (nPercent > 35 && ContrastRatio(tint, c.text) < 4.5)
            break;
        c.changed = tint;
        if (ContrastRatio(tint, c.base) >= CHANGED_TINT_CONTRAST)
            break;
    }
    // A rose apart from the changed tint's link colour, grown on a dark base the same way, so
    // that a byte can show both kinds apart and either reads on both palettes.
    const QColor rose = c.base.lightness() < 128 ? QColor(255, 96, 128) : QColor(220, 20, 60);
    for (int nPercent = 30; nPercent <= 70; nPercent += 5) {
        const QColor tint = Blend(c.base, rose, nPercent / 100.0);
        if (nPercent > 30 && ContrastRatio(tint, c.text) < 4.5)
            break;
        c.differs = tint;
        if (ContrastRatio(tint, c.base) >= CHANGED_TINT_CONTRAST)
            break;
    }
    c.pending = Blend(c.base, palette.color(QPalette::Link), 1.0);
    c.selection = palette.color(QPalette::Highlight);
    c.selectionText = palette.color(QPalette::HighlightedText);
    c.headerBase = palette.color(QPalette::Window);
    c.headerLine = palette.color(QPalette::Mid);
    // An amber apart from the selection's and the held digit's blues, dark on a light base and
    // light on a dark one, so that it reads on both.
    c.label = c.base.lightness() < 128 ? QColor(240, 170, 60) : QColor(176, 84, 0);
    return c;
}

CHexLinePainter::CHexLinePainter(const QFont& font) : m_font(font)
{
    m_rawFont = QRawFont::fromFont(m_font);
    const QFontMetricsF fm(m_font);
    m_fCharAdvance = fm.horizontalAdvance(QLatin1Char('0'));
    m_nAscent = QFontMetrics(m_font).ascent();
    QString strAll;
    for (int c = 0; c < 256; ++c)
        strAll += QChar(c >= 0x20 && c <= 0x7E ? c : '.');
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(strAll);
    m_glyphOfChar.assign(glyphs.begin(), glyphs.end());
    if (!m_rawFont.isValid() || m_glyphOfChar.size() != 256)
        m_glyphOfChar.clear();
}

void CHexLinePainter::DrawRows(QPainter& painter, const QRect& rcDirty, const CHexViewLayout& layout,
                               const CHexChangeTracker& tracker, const CHexSelection& selection,
                               std::uint32_t nFirstLine, const CHexCaretEditor& editor, const SHexColors& colors)
{
    const std::uint32_t nLineHeight = layout.LineHeight();
    const std::uint32_t nRows = tracker.Count() / HEX_LINE_BYTES;
    if (nRows == 0 || nLineHeight == 0)
        return;
    const std::uint32_t nTop = static_cast<std::uint32_t>(qMax(0, rcDirty.top())) / nLineHeight;
    const std::uint32_t nBottom = static_cast<std::uint32_t>(qMax(0, rcDirty.bottom())) / nLineHeight;
    // Rows at or past the region's end stay blank.
    const std::uint32_t nRegionRows = layout.Lines() > nFirstLine ? layout.Lines() - nFirstLine : 0u;
    const std::uint32_t nEnd = qMin(qMin(nBottom + 1, nRows), nRegionRows);
    const int xLine = layout.LineLeft();
    const int nPair = int(layout.Metrics().nDigitPairWidth);
    const int nStride = int(layout.Metrics().nByteStride);
    const int nChar = int(layout.Metrics().nCharWidth);
    const std::uint32_t nRead = tracker.ReadCount();
    // The byte under a held digit, as an index into the tracker's bytes; -1 for none.
    std::int64_t nPending = -1;
    if (editor.Nibble() != 0) {
        const std::int64_t nIndex = std::int64_t(layout.Caret()) - std::int64_t(nFirstLine) * HEX_LINE_BYTES;
        if (nIndex >= 0 && nIndex < std::int64_t(nEnd) * HEX_LINE_BYTES)
            nPending = nIndex;
    }

    // Backgrounds first: the selection as runs, changed bytes as single cells.
    for (std::uint32_t i = nTop; i < nEnd; ++i) {
        const int y = int(i * nLineHeight);
        const std::int64_t nLineOffset = std::int64_t(nFirstLine + i) * HEX_LINE_BYTES;
        for (std::uint32_t b = 0; b < HEX_LINE_BYTES; ++b) {
            const std::uint32_t nIndex = HEX_LINE_BYTES * i + b;
            const int xHex = xLine + int(layout.HexLeft(b));
            const int xChar = xLine + int(layout.CharLeft(b));
            if (selection.Contains(nLineOffset + b)) {
                // Up to the next byte's digits while the run goes on within the group.
                const bool bJoin = b != 7 && b != 15 && selection.Contains(nLineOffset + b + 1);
                painter.fillRect(xHex, y, bJoin ? nStride : nPair, int(nLineHeight), colors.selection);
                painter.fillRect(xChar, y, nChar, int(nLineHeight), colors.selection);
            } else if (nIndex < nRead && tracker.IsChanged(nIndex)) {
                // A change since the last read shows for one refresh, over the compare's tint.
                painter.fillRect(xHex, y, nPair, int(nLineHeight), colors.changed);
                painter.fillRect(xChar, y, nChar, int(nLineHeight), colors.changed);
            } else if (nIndex < nRead && IsDiffering(nIndex)) {
                painter.fillRect(xHex, y, nPair, int(nLineHeight), colors.differs);
                painter.fillRect(xChar, y, nChar, int(nLineHeight), colors.differs);
            }
            if (nIndex < m_labelOf.size() && m_labelOf[nIndex] != 0) {
                // A line under the label's bytes, unbroken within one label and its group.
                const int nMark = qMax(2, int(nLineHeight) / 10);
                const bool bJoin = b != 7 && b != 15 && nIndex + 1 < m_labelOf.size()
                                   && m_labelOf[nIndex + 1] == m_labelOf[nIndex];
                painter.fillRect(xHex, y + int(nLineHeight) - nMark, bJoin ? nStride : nPair, nMark, colors.label);
                painter.fillRect(xChar, y + int(nLineHeight) - nMark, nChar, nMark, colors.label);
            }
            if (std::int64_t(nIndex) == nPending) {
                // Underlined as well as coloured: the mark reads without telling colours apart.
                const int nMark = qMax(1, int(nLineHeight) / 12);
                painter.fillRect(xHex, y + int(nLineHeight) - nMark, nPair, nMark, colors.pending);
                painter.fillRect(xChar, y + int(nLineHeight) - nMark, nChar, nMark, colors.pending);
            }
        }
    }

    CInks inks{};
    for (std::uint32_t i = nTop; i < nEnd; ++i) {
        const std::uint32_t nStart = HEX_LINE_BYTES * i;
        const std::uint32_t nLineRead = nRead > nStart ? qMin<std::uint32_t>(HEX_LINE_BYTES, nRead - nStart) : 0;
        const std::uint32_t nLine = nFirstLine + i;
        QString strLine = FormatLine(layout.LineAddress(nLine), tracker.Bytes() + nStart, int(nLineRead));
        const std::int64_t nLineOffset = std::int64_t(nLine) * HEX_LINE_BYTES;
        int nPendingByte = -1;
        if (nPending >= std::int64_t(nStart) && nPending < std::int64_t(nStart) + HEX_LINE_BYTES) {
            nPendingByte = int(nPending - nStart);
            ShowPending(strLine, nPendingByte, std::uint32_t(nPendingByte) < nLineRead, tracker.Bytes()[nPending], editor);
        }
        for (int k = 0; k < HEX_LINE_LENGTH; ++k) {
            const int b = s_charMap.byteOf[k];
            // Muted "??" would not read on the selection's colour.
            if (b < 0)
                inks[k] = INK_MUTED;
            else if (b == nPendingByte)
                inks[k] = INK_PENDING;
            else if (selection.Contains(nLineOffset + b))
                inks[k] = INK_SELECTED;
            else if (std::uint32_t(b) >= nLineRead)
                inks[k] = INK_MUTED;
            else
                inks[k] = INK_TEXT;
        }
        AddLine(strLine, inks, xLine, qreal(i * nLineHeight + m_nAscent));
    }
    Flush(painter, colors);
}

void CHexLinePainter::DrawHeader(QPainter& painter, const QRect& rcDirty, const CHexViewLayout& layout, int nHeight,
                                 const SHexColors& colors)
{
    painter.fillRect(rcDirty, colors.headerBase);
    painter.fillRect(QRect(rcDirty.left(), nHeight - 1, rcDirty.width(), 1), colors.headerLine);
    CInks inks{};
    inks.fill(INK_MUTED);
    const int nTop = (nHeight - 1 - int(layout.LineHeight())) / 2;
    AddLine(FormatHeaderLine(), inks, layout.LineLeft(), qreal(nTop + m_nAscent));
    Flush(painter, colors);
}

void CHexLinePainter::AddLine(const QString& strLine, const CInks& inks, qreal x, qreal yBaseline)
{
    const int nLength = qMin(int(strLine.size()), HEX_LINE_LENGTH);
    if (m_glyphOfChar.empty()) {
        for (int nInk = 0; nInk < INK_COUNT; ++nInk) {
            QString strInk(nLength, QLatin1Char(' '));
            bool bAny = false;
            for (int k = 0; k < nLength; ++k) {
                if (inks[k] == nInk && strLine.at(k) != QLatin1Char(' ')) {
                    strInk[k] = strLine.at(k);
                    bAny = true;
                }
            }
            if (bAny)
                m_fallback.push_back({QPointF(x, yBaseline), strInk, nInk});
        }
        return;
    }
    for (int k = 0; k < nLength; ++k) {
        const char16_t c = strLine.at(k).unicode();
        if (c == u' ')
            continue;
        SBatch& batch = m_batches[inks[k]];
        batch.glyphs.append(m_glyphOfChar[c & 0xFF]);
        batch.positions.append(QPointF(x + k * m_fCharAdvance, yBaseline));
    }
}

void CHexLinePainter::Flush(QPainter& painter, const SHexColors& colors)
{
    const QColor inkColors[INK_COUNT] = {colors.text, colors.muted, colors.selectionText, colors.pending};
    if (!m_fallback.empty()) {
        painter.setFont(m_font);
        for (const SFallbackLine& line : m_fallback) {
            painter.setPen(inkColors[line.nInk]);
            painter.drawText(line.pt, line.strText);
        }
        m_fallback.clear();
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    for (int nInk = 0; nInk < INK_COUNT; ++nInk) {
        SBatch& batch = m_batches[nInk];
        if (batch.glyphs.isEmpty())
            continue;
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter.setPen(inkColors[nInk]);
        painter.drawGlyphRun(QPointF(0, 0), run);
        batch.glyphs.clear();
        batch.positions.clear();
    }
}
