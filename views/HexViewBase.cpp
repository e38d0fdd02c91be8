/*
 * Paints a byte source as a hex dump and keeps the caret, label underlines and difference tints in
 * step with the bytes last read. A full repaint reads the visible lines into the change tracker,
 * passes them to the compare session if there is one, marks labelled bytes for the painter and
 * then draws from the tracker. Caret blinks and other small decorations instead go through
 * UpdateDecoration, whose repaints draw from the tracker without touching the source. Setters
 * therefore only change state and invalidate; the next paint does the reading. The layout turns
 * addresses, lines and the caret into positions for all of these steps.
 */
#include "views/HexViewBase.h"

#include "drive/HexLineFormat.h"
#include "drive/LabelSet.h"
#include "views/LabelsModel.h"
#include "views/CaretValues.h"
#include "views/CompareSession.h"
#include "views/HexHeaderBar.h"
#include "views/SnapshotSource.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QScreen>
#include <QToolTip>

namespace {

constexpr int VIEW_FONT_POINTS = 10;
constexpr qreal POINTS_PER_INCH = 72;
constexpr qreal DEFAULT_DPI = 96;
// The caret values go up to 32 bits from the caret's byte.
constexpr std::uint32_t CARET_VALUE_BYTES = 4;


// Finds each column's edge by measuring the text that stands before it, so the prefix must grow
// exactly as FormatLine lays out a line. With a character 8 pixels wide, the address and three
// blanks put the first hex group at 11 * 8 = 88; its 24 characters end at 280, the dash puts the
// second group at 296, which ends at 488, and the text column starts at 504. Each group's right
// edge includes the blank after its last digit pair.
SHexMetrics MeasureMetrics(const QFont& font)
{
    const QFontMetrics fm(font);
    const auto width = [&fm](const QString& str) {
        return static_cast<std::uint32_t>(fm.horizontalAdvance(str));
    };
    const std::uint8_t zeros[HEX_LINE_BYTES] = {};
    const QString strGroup = QStringLiteral("00 00 00 00 00 00 00 00 ");
    QString str = QStringLiteral("00000000   ");

    SHexMetrics m;
    m.nLineWidth = width(FormatLine(0, zeros));
    m.nDigitPairWidth = width(QStringLiteral("00"));
    m.nLineHeight = static_cast<std::uint32_t>(fm.height());
    m.nByteStride = width(QStringLiteral("00 "));
    m.nHex1Left = width(str);
    str += strGroup;
    m.nHex1Right = width(str);
    str += QStringLiteral("- ");
    m.nHex2Left = width(str);
    str += strGroup;
    m.nHex2Right = width(str);
    m.nTextLeft = width(str + QStringLiteral("  "));
    m.nCharWidth = width(QStringLiteral("0"));
    // One character of room keeps the addresses off the window's edge.
    m.nMarginLeft = m.nCharWidth;
    return m;
}

} // namespace

// The font is given in points and converted once on the screen, so the buffer image and the
// screen lay the text out with the same pixel size.
QFont CreateViewFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // Whole-pixel advances: the measured columns then match where the glyphs are drawn.
    font.setHintingPreference(QFont::PreferFullHinting);
    qreal dpi = DEFAULT_DPI;
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        dpi = pScreen->logicalDotsPerInchY();
    // At 96 dpi this is 10 * 96 / 72 = 13.3, rounded to 13 pixels. The lower bound matters because
    // setPixelSize needs a value above zero.
    font.setPixelSize(qMax(1, qRound(VIEW_FONT_POINTS * dpi / POINTS_PER_INCH)));
    return font;
}

void CHexViewBase::SetFontPixelSize(int nPixels)
{
    if (nPixels <= 0 || nPixels == m_font.pixelSize())
        return;
    m_font.setPixelSize(nPixels);
    // The header draws with the painter by reference: it is replaced in place.
    m_painter = CHexLinePainter(m_font);
    m_layout.SetMetrics(MeasureMetrics(m_font));
    setViewportMargins(0, CHexHeaderBar::HeightFor(int(m_layout.LineHeight())), 0, 0);
    updateGeometry();
    OnSize();
    m_pHeader->update();
    viewport()->update();
}

int CHexViewBase::TextWidthAt(int nPixels) const
{
    QFont font = m_font;
    font.setPixelSize(qMax(1, nPixels));
    const SHexMetrics metrics = MeasureMetrics(font);
    // Adds one character to the line's width, the same amount MeasureMetrics keeps as the left
    // margin.
    return int(metrics.nLineWidth + metrics.nCharWidth);
}

CHexViewBase::CHexViewBase(QWidget* pParent)
    : QAbstractScrollArea(pParent), m_pSource(std::make_shared<CSnapshotSource>(0, std::vector<std::uint8_t>())),
      m_font(CreateViewFont()), m_painter(m_font)
{
    m_layout.SetMetrics(MeasureMetrics(m_font));

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the dirty rectangle with the base colour itself, so Qt need not erase it
    // first. A paint path that left part of it unfilled would show stale pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The captions take a band above the viewport, so the rows and the scroll range below
    // them are the same as without.
    m_pHeader = new CHexHeaderBar(m_layout, m_painter, viewport(), this);
    setViewportMargins(0, CHexHeaderBar::HeightFor(int(m_layout.LineHeight())), 0, 0);

    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int nAction) { OnScrollBarAction(true, nAction); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int nAction) { OnScrollBarAction(false, nAction); });
    // "Scroll here" of the scroll bar's menu sets the value without an action.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this,
            [this](int nValue) { OnScrollBarValue(true, nValue); });
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this,
            [this](int nValue) { OnScrollBarValue(false, nValue); });

    const int nFlash = QApplication::cursorFlashTime();
    // The flash time covers a whole on and off cycle, so each phase gets half: 1000 ms gives a
    // toggle every 500 ms. A time of zero or less leaves the interval at 0, and PlaceCaret then
    // never starts the timer, so the caret stays steady.
    if (nFlash > 0)
        m_timerBlink.setInterval(nFlash / 2);
    connect(&m_timerBlink, &QTimer::timeout, this, [this] {
        m_bCaretOn = !m_bCaretOn;
        UpdateDecoration(m_rcCaret);
    });
}

CHexViewBase::~CHexViewBase() = default;

void CHexViewBase::SetSource(std::shared_ptr<CByteSource> pSource)
{
    // A null source is ignored and the present one stays, so m_pSource can be used without a check
    // everywhere else.
    if (!pSource)
        return;
    // The old source is shared and may live on with another owner; its changes must no longer
    // repaint this view.
    disconnect(m_connSourceChanged);
    m_pSource = std::move(pSource);
    // Bytes changed behind the view's back are shown by reading them again.
    m_connSourceChanged = connect(m_pSource.get(), &CByteSource::Changed, this, &CHexViewBase::Invalidate);
    m_editor.Drop();
    // At the range's start, as a new view is.
    m_selection.Clear(0);
    // Nothing read from the old source counts as what the new one held before.
    m_tracker.Clear();
    // Forces the next paint to read in full, even if size and scroll position happen to match the
    // old source's. Until then IsLabelDrawn and IsDifferenceDrawn answer false.
    m_bHaveLast = false;
    // The view shows whole lines: a range that ends inside a line shows that line, its bytes
    // past the range as not there.
    const std::uint32_t nBase = m_pSource->BaseAddress();
    // Rounds up to whole lines: 20 bytes give (20 + 15) / 16 = 2 lines, so the region spans 32
    // bytes. The sum is done in 64 bits because a range near the top of the address space would
    // wrap in 32; the end, which is exclusive, is capped at UINT32_MAX.
    const std::uint64_t nLines = (std::uint64_t(m_pSource->Size()) + HEX_LINE_BYTES - 1) / HEX_LINE_BYTES;
    const std::uint64_t nEnd = std::min<std::uint64_t>(nBase + nLines * HEX_LINE_BYTES, UINT32_MAX);
    m_layout.SetRegion(nBase, static_cast<std::uint32_t>(nEnd));
    m_layout.SetCaret(0);
    // Scrolling back by the present offset brings the region's first line to the top.
    m_layout.ScrollVertical(-std::int64_t(m_layout.ScrollY()));
    OnSize();
    Invalidate();
}

void CHexViewBase::SetLabels(CLabelSet* pLabels)
{
    // Without this, a set that was replaced would go on repainting the view. m_pLabels is a
    // QPointer, so it turns null by itself if the set is destroyed, which is why its users test it
    // each time.
    disconnect(m_connLabelsChanged);
    m_pLabels = pLabels;
    if (pLabels != nullptr)
        m_connLabelsChanged = connect(pLabels, &CLabelSet::Changed, this, [this] {
            Invalidate();
            UpdateCaretValues();
        });
    Invalidate();
    UpdateCaretValues();
}

void CHexViewBase::Invalidate()
{
    viewport()->update();
}

QWidget* CHexViewBase::HeaderBar() const
{
    return m_pHeader;
}

// ---- painting and reading ------------------------------------------------------------------

void CHexViewBase::paintEvent(QPaintEvent* pEvent)
{
    // The read is skipped only if the last one still fits the viewport's size, first line and
    // horizontal scroll, and the region to paint lies wholly inside what UpdateDecoration marked.
    // Otherwise each caret blink would read the source again. An Invalidate covers more than the
    // marked cells, so it leads to a read.
    const bool bDecorationOnly = m_bHaveLast && m_sizeLast == viewport()->size() && m_nLastFirst == m_layout.FirstLine()
                                 && m_nLastScrollX == m_layout.ScrollX()
                                 && (pEvent->region() - m_rgnDecorationDirty).isEmpty();
    // Cleared once tested, so that cells marked for this paint cannot make a later update of the
    // same area pass as decoration.
    m_rgnDecorationDirty = QRegion();
    if (!bDecorationOnly)
        ReadVisibleLines();

    // Qt's backing store already double-buffers the widget, so the lines go straight to it.
    QPainter painter(viewport());
    const SHexColors colors = HexColors(palette());
    const QRect rcDirty = pEvent->rect();
    painter.fillRect(rcDirty, colors.base);
    m_painter.DrawRows(painter, rcDirty, m_layout, m_tracker, m_selection, m_nLastFirst, m_editor, colors);
    if (m_bCaretShown && m_bCaretOn) {
        // Difference with white inverts what is already drawn, so the caret shows on any
        // background; it has to come after the rows. A black pixel turns white and a white one
        // black.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(m_rcCaret, Qt::white);
    }
}

void CHexViewBase::ReadVisibleLines()
{
    const std::uint32_t nRows = m_layout.RowCount(static_cast<std::uint32_t>(viewport()->height()));
    // These four members record what the read belongs to; paintEvent compares them with the
    // present state to decide whether the bytes can be reused.
    m_nLastFirst = m_layout.FirstLine();
    m_nLastScrollX = m_layout.ScrollX();
    m_sizeLast = viewport()->size();
    m_bHaveLast = true;
    // Bytes the source does not deliver stay 0 here, but nRead tells the tracker where the real
    // ones end, so a zero read and a byte not read remain distinct.
    m_readBuffer.assign(std::size_t(nRows) * HEX_LINE_BYTES, 0);
    const std::uint32_t nCount = nRows * HEX_LINE_BYTES;
    const std::uint32_t nRead = nRows > 0 ? ReadLines(m_nLastFirst, m_readBuffer.data(), nCount) : 0;
    m_tracker.Accept(m_layout.LineAddress(m_nLastFirst), m_readBuffer.data(), nCount, nRead);
    // The connection test avoids copying the bytes into a QByteArray at every repaint when nobody
    // listens.
    if (nRead > 0 && m_pSource->IsLive() && isSignalConnected(QMetaMethod::fromSignal(&CHexViewBase::LiveBytesRead)))
        emit LiveBytesRead(m_layout.LineAddress(m_nLastFirst),
                           QByteArray(reinterpret_cast<const char*>(m_readBuffer.data()), qsizetype(nRead)));
    if (m_pCompare) {
        const std::uint32_t nAddress = m_layout.LineAddress(m_nLastFirst);
        m_pCompare->Accept(nAddress, m_readBuffer.data(), nRead);
        m_painter.SetDiffering(m_pCompare->DifferingFlags(nAddress, nRead));
    }
    // Both take their bytes from the tracker, so they must run after Accept.
    UpdateLabelled();
    UpdateCaretValues();
}

void CHexViewBase::SetCompare(std::shared_ptr<CCompareSession> pCompare)
{
    m_pCompare = std::move(pCompare);
    // Drops the marks of the former compare at once. With a new one, the next full paint sets them
    // from its read; with null nothing sets them again.
    m_painter.SetDiffering({});
    Invalidate();
}

bool CHexViewBase::IsDifferenceDrawn(std::uint32_t nAddress) const
{
    const std::uint32_t nFirst = m_layout.LineAddress(m_nLastFirst);
    // The lower bound must be tested before the subtraction, which would wrap for an address above
    // the first line drawn. The upper bound is the painter's own check.
    return m_bHaveLast && nAddress >= nFirst && m_painter.IsDiffering(nAddress - nFirst);
}

bool CHexViewBase::GotoDifference(bool bForward)
{
    if (!m_pCompare)
        return false;
    const std::uint32_t nCaret = CaretAddress();
    const SDifferenceRun* pRun = bForward ? m_pCompare->NextRun(nCaret) : m_pCompare->PreviousRun(nCaret);
    if (pRun == nullptr)
        return false;
    // The caret only: a selection would hide the run's tint.
    return ShowRange(pRun->nStart, pRun->nStart);
}

void CHexViewBase::UpdateLabelled()
{
    const std::uint32_t nCount = m_tracker.Count();
    if (m_pLabels == nullptr || m_pLabels->IsEmpty() || nCount == 0) {
        m_painter.SetLabelled({});
        return;
    }
    // Only the labels that meet the lines read: the painter's work stays with what shows.
    const std::uint32_t nFirst = m_layout.LineAddress(m_nLastFirst);
    // Works with distances from nFirst, so the last address cannot overflow. With nFirst 0x1010,
    // 48 bytes accepted and a region ending at 0x1020, the smaller of 47 and 15 gives 0x101F,
    // leaving out bytes past the region.
    const std::uint32_t nLast = nFirst + std::min(nCount - 1, m_layout.EndAddress() - 1 - nFirst);
    std::vector<std::uint16_t> labelOf(nCount, 0);
    const std::vector<const SLabel*> labels = m_pLabels->Overlapping(nFirst, nLast);
    std::uint16_t nId = 0;
    for (const SLabel* pLabel : labels) {
        // Ids run from 1 to 65535 and then start at 1 again, since 65535 % 65535 + 1 = 1; 0 is
        // kept for bytes without a label.
        nId = std::uint16_t(nId % 0xFFFF + 1);
        const std::uint32_t nFrom = std::max(pLabel->nAddress, nFirst);
        const std::uint32_t nTo = std::min(pLabel->Last(), nLast);
        for (std::uint32_t n = nFrom; n <= nTo; ++n) {
            // Nested labels: the inner one, drawn later, marks its bytes as its own.
            labelOf[n - nFirst] = nId;
            // Past UINT32_MAX the counter would wrap to 0 and the loop condition would hold again,
            // so the loop ends here.
            if (n == UINT32_MAX)
                break;
        }
        // The value as read now, when the label's first bytes are among those read.
        std::uint8_t bytes[8] = {};
        const std::uint32_t nWant = std::min<std::uint32_t>(pLabel->nLength, sizeof bytes);
        const std::uint32_t nGot = m_tracker.BytesAt(pLabel->nAddress, bytes, nWant);
        const QString strValue = LabelValueText(*pLabel, bytes, nGot);
        if (!strValue.isEmpty())
            emit LabelValueRead(pLabel->strName, strValue);
    }
    m_painter.SetLabelled(std::move(labelOf));
}

bool CHexViewBase::IsLabelDrawn(std::uint32_t nAddress) const
{
    const std::uint32_t nFirst = m_layout.LineAddress(m_nLastFirst);
    return m_bHaveLast && nAddress >= nFirst && m_painter.IsLabelled(nAddress - nFirst);
}

QString CHexViewBase::LabelToolTip(std::uint32_t nAddress) const
{
    if (m_pLabels == nullptr)
        return QString();
    const SLabel* pLabel = m_pLabels->Covering(nAddress);
    if (pLabel == nullptr)
        return QString();
    QString str = LabelNameWithOffset(*pLabel, nAddress);
    std::uint8_t bytes[8] = {};
    const std::uint32_t nWant = std::min<std::uint32_t>(pLabel->nLength, sizeof bytes);
    const QString strValue = LabelValueText(*pLabel, bytes, m_tracker.BytesAt(pLabel->nAddress, bytes, nWant));
    if (pLabel->type)
        str += QLatin1Char(' ') + ValueTypeName(*pLabel->type);
    if (!strValue.isEmpty())
        str += QStringLiteral(" = ") + strValue;
    if (!pLabel->strComment.isEmpty())
        str += QLatin1Char('\n') + pLabel->strComment;
    return str;
}

bool CHexViewBase::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        const auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        std::int32_t nOffset = 0;
        QString strTip;
        if (m_layout.HitTest(pHelp->pos().x(), pHelp->pos().y(), nOffset))
            strTip = LabelToolTip(m_layout.BaseAddress() + std::uint32_t(nOffset));
        // Hiding is explicit because a tip from a labelled byte may still be up when the pointer
        // rests on one without a label.
        if (strTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(pHelp->globalPos(), strTip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(pEvent);
}

std::uint32_t CHexViewBase::ReadLines(std::uint32_t nFirstLine, std::uint8_t* pBuffer, std::uint32_t nCount)
{
    return ReadBytes(m_layout.LineAddress(nFirstLine), pBuffer, nCount);
}

std::uint32_t CHexViewBase::ReadBytes(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount)
{
    return m_pSource->Read(nAddress, pBuffer, nCount);
}

bool CHexViewBase::WriteByte(std::uint32_t nOffset, std::uint8_t byValue)
{
    // Takes an offset from the region's base, whereas ReadBytes and CanWriteAt take full
    // addresses.
    return m_pSource->Write(m_layout.BaseAddress() + nOffset, byValue);
}

bool CHexViewBase::CanWriteAt(std::uint32_t nAddress) const
{
    return m_pSource->CanWriteAt(nAddress);
}

void CHexViewBase::UpdateCaretValues()
{
    QString str;
    if (m_layout.Size() != 0) {
        const std::uint32_t nAddress = m_layout.BaseAddress() + std::uint32_t(m_layout.Caret());
        std::uint8_t bytes[CARET_VALUE_BYTES] = {};
        // Bytes past the region's end may have been read but are not shown.
        const std::uint32_t n = m_tracker.BytesAt(nAddress, bytes, qMin<std::uint32_t>(CARET_VALUE_BYTES, m_layout.EndAddress() - nAddress));
        str = FormatCaretValues(nAddress, bytes, int(n), m_pLabels != nullptr ? m_pLabels->NameAt(nAddress) : QString());
    }
    // Runs after every read and every caret placement, so the signal goes out only when the text
    // differs. An empty region gives an empty text, which clears the former values.
    if (str == m_strCaretValues)
        return;
    m_strCaretValues = str;
    emit CaretValuesChanged(m_strCaretValues);
}

// ---- caret -----------------------------------------------------------------------------------

void CHexViewBase::PlaceCaret()
{
    UpdateCaretValues();
    QRect rc;
    // Only the view with the focus shows its caret.
    if (!hasFocus() || !m_layout.CaretPlacement(rc, m_editor.Nibble() != 0)) {
        HideCaret();
        return;
    }
    // Marks the old cell before m_rcCaret is overwritten; otherwise the inverted caret would stay
    // behind there.
    UpdateDecoration(m_rcCaret);
    m_rcCaret = rc;
    m_bCaretShown = true;
    // Each placement starts in the visible phase, and starting a running timer begins its interval
    // anew, so a moving caret does not blink out.
    m_bCaretOn = true;
    if (m_timerBlink.interval() > 0)
        m_timerBlink.start();
    UpdateDecoration(m_rcCaret);
}

void CHexViewBase::HideCaret()
{
    if (!m_bCaretShown)
        return;
    m_bCaretShown = false;
    m_timerBlink.stop();
    UpdateDecoration(m_rcCaret);
}

void CHexViewBase::UpdateDecoration(const QRect& rc)
{
    if (rc.isEmpty())
        return;
    // The mark and the update belong together: an update alone would make the paint read the
    // source again.
    m_rgnDecorationDirty += rc;
    viewport()->update(rc);
}

void CHexViewBase::MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bInvalidate, bool bForce)
{
    if (m_layout.MoveCaret(nDelta, nScroll, bForce)) {
        SyncScrollBars();
        if (bInvalidate)
            Invalidate();
    }
    // Done even if the layout reports no change, and after any scrolling, because the caret's
    // rectangle depends on the scroll position.
    PlaceCaret();
}
