#include "views/HexViewBase.h"

#include "drive/AccessPreamble.h"
#include "drive/HexLineFormat.h"
#include "platform/Messages.h"
#include "usb/SharedController.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"
#include "views/DriveGotoDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QWheelEvent>

#include <vector>

namespace {

// The font is given in points and converted once on the screen, so the buffer image and the
// screen lay the text out with the same pixel size.
QFont CreateViewFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // Whole-pixel advances: the measured columns then match where the glyphs are drawn.
    font.setHintingPreference(QFont::PreferFullHinting);
    qreal dpi = 96;
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        dpi = pScreen->logicalDotsPerInchY();
    font.setPixelSize(qMax(1, qRound(10 * dpi / 72)));
    return font;
}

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
    return m;
}

bool CaretKeyOf(int nQtKey, ECaretKey& nKey)
{
    switch (nQtKey) {
    case Qt::Key_PageUp:
        nKey = ECaretKey::PageUp;
        return true;
    case Qt::Key_PageDown:
        nKey = ECaretKey::PageDown;
        return true;
    case Qt::Key_Left:
        nKey = ECaretKey::Left;
        return true;
    case Qt::Key_Up:
        nKey = ECaretKey::Up;
        return true;
    case Qt::Key_Right:
        nKey = ECaretKey::Right;
        return true;
    case Qt::Key_Down:
        nKey = ECaretKey::Down;
        return true;
    default:
        return false;
    }
}

bool ScrollCodeOf(int nAction, EScrollCode& nCode)
{
    switch (nAction) {
    case QAbstractSlider::SliderSingleStepSub:
        nCode = EScrollCode::LineUp;
        return true;
    case QAbstractSlider::SliderSingleStepAdd:
        nCode = EScrollCode::LineDown;
        return true;
    case QAbstractSlider::SliderPageStepSub:
        nCode = EScrollCode::PageUp;
        return true;
    case QAbstractSlider::SliderPageStepAdd:
        nCode = EScrollCode::PageDown;
        return true;
    case QAbstractSlider::SliderMove:
        nCode = EScrollCode::ThumbTrack;
        return true;
    case QAbstractSlider::SliderToMinimum:
        nCode = EScrollCode::Top;
        return true;
    case QAbstractSlider::SliderToMaximum:
        nCode = EScrollCode::Bottom;
        return true;
    default:
        return false;
    }
}

} // namespace

CHexViewBase::CHexViewBase(QWidget* pParent) : QAbstractScrollArea(pParent), m_font(CreateViewFont())
{
    SetMetrics(MeasureMetrics(m_font));
    PrepareGlyphs();

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);

    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int nAction) { OnScrollBarAction(true, nAction); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int nAction) { OnScrollBarAction(false, nAction); });

    const int nFlash = QApplication::cursorFlashTime();
    if (nFlash > 0)
        m_timerBlink.setInterval(nFlash / 2);
    connect(&m_timerBlink, &QTimer::timeout, this, [this] {
        m_bCaretOn = !m_bCaretOn;
        UpdateCaretArea(m_rcCaret);
    });
}

CHexViewBase::~CHexViewBase() = default;

void CHexViewBase::SetRegion(std::uint32_t nBaseAddress, std::uint32_t nEndAddress)
{
    CHexViewLayout::SetRegion(nBaseAddress, nEndAddress);
    OnSize();
}

void CHexViewBase::Invalidate()
{
    viewport()->update();
}

// ---- painting and reading ------------------------------------------------------------------

void CHexViewBase::paintEvent(QPaintEvent* pEvent)
{
    const bool bCaretOnly = m_bHaveLast && m_sizeLast == viewport()->size() && m_nLastFirst == FirstLine()
                            && m_nLastScrollX == m_nScrollX && (pEvent->region() - m_rgnCaretDirty).isEmpty();
    m_rgnCaretDirty = QRegion();
    if (!bCaretOnly)
        ReadVisibleLines();

    // Qt's backing store already double-buffers the widget, so the lines go straight to it.
    QPainter painter(viewport());
    const QRect rcDirty = pEvent->rect();
    painter.fillRect(rcDirty, Qt::white);
    DrawLines(painter, rcDirty);
    if (m_bCaretShown && m_bCaretOn) {
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(m_rcCaret, Qt::white);
    }
}

void CHexViewBase::ReadVisibleLines()
{
    const std::uint32_t nRows = RowCount(static_cast<std::uint32_t>(viewport()->height()));
    m_nLastFirst = FirstLine();
    m_nLastScrollX = m_nScrollX;
    m_sizeLast = viewport()->size();
    m_bHaveLast = true;
    m_lastBytes.assign(std::size_t(nRows) * 16, 0);
    m_nLastRead = nRows > 0 ? ReadLines(m_nLastFirst, m_lastBytes.data(), nRows * 16) : 0;
}

void CHexViewBase::PrepareGlyphs()
{
    m_rawFont = QRawFont::fromFont(m_font);
    m_fCharAdvance = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('0'));
    QString strAll;
    for (int c = 0; c < 256; ++c)
        strAll += QChar(c >= 0x20 && c <= 0x7E ? c : '.');
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(strAll);
    m_glyphOfChar.assign(glyphs.begin(), glyphs.end());
    if (!m_rawFont.isValid() || m_glyphOfChar.size() != 256)
        m_glyphOfChar.clear();  // drawText then does the work
}

void CHexViewBase::DrawLines(QPainter& painter, const QRect& rcDirty)
{
    const std::uint32_t nRows = static_cast<std::uint32_t>(m_lastBytes.size() / 16);
    if (nRows == 0 || m_nLineHeight == 0)
        return;
    const std::uint32_t nFirst = m_nLastFirst;
    const std::uint32_t nTop = static_cast<std::uint32_t>(qMax(0, rcDirty.top())) / m_nLineHeight;
    const std::uint32_t nBottom = static_cast<std::uint32_t>(qMax(0, rcDirty.bottom())) / m_nLineHeight;

    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const int nAscent = painter.fontMetrics().ascent();
    QGlyphRun run;
    QList<quint32> glyphs(HEX_LINE_LENGTH);
    QList<QPointF> positions(HEX_LINE_LENGTH);
    if (!m_glyphOfChar.empty()) {
        run.setRawFont(m_rawFont);
        for (int k = 0; k < HEX_LINE_LENGTH; ++k)
            positions[k] = QPointF(k * m_fCharAdvance, 0);
    }
    for (std::uint32_t i = nTop; i <= nBottom && i < nRows && nFirst + i < m_nLines; ++i) {
        const std::uint32_t nLineRead = m_nLastRead > 16 * i ? qMin(16u, m_nLastRead - 16 * i) : 0;
        const QString strLine = FormatLine(LineAddress(nFirst + i), m_lastBytes.data() + 16 * i, int(nLineRead));
        const QPoint ptOrigin(-m_nScrollX, int(i * m_nLineHeight) + nAscent);
        if (m_glyphOfChar.empty() || strLine.size() != HEX_LINE_LENGTH) {
            painter.drawText(ptOrigin, strLine);
            continue;
        }
        for (int k = 0; k < HEX_LINE_LENGTH; ++k)
            glyphs[k] = m_glyphOfChar[strLine.at(k).unicode() & 0xFF];
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(ptOrigin, run);
    }
}

std::uint32_t CHexViewBase::ReadLines(std::uint32_t nFirstLine, std::uint8_t* pBuffer, std::uint32_t nCount)
{
    const UsbControllerPtr pController = g_pUsbController.Get();
    if (!pController)
        return 0;
    std::uint32_t nRead = 0;
    {
        // The open test and the preamble with its read stay together, so no worker's command
        // and no close can come between them.
        auto lock = pController->Lock();
        if (!pController->IsOpen())
            return 0;
        try {
            SendAccessPreamble(*pController);
            // Block by block, as the adapter answers anyway: a failure then costs only the
            // blocks from the failing one on, and those are known not to have been read.
            while (nRead < nCount) {
                const std::uint32_t n = qMin(nCount - nRead, ADAPTER_BLOCK_SIZE);
                pController->ReadMemory(LineAddress(nFirstLine) + nRead, pBuffer + nRead, n);
                nRead += n;
            }
            return nRead;
        } catch (const CUsbException&) {
        }
    }
    ReportUsbFailure(pController.get(), AfxGetMainWnd());
    return nRead;
}

void CHexViewBase::WriteByte(std::uint32_t nOffset, std::uint8_t byValue)
{
    const UsbControllerPtr pController = g_pUsbController.Get();
    if (pController) {
        // No open test: a closed controller throws on the first write and is reported.
        auto lock = pController->Lock();
        try {
            SendAccessPreamble(*pController);
            pController->WriteMemory(m_nBaseAddress + nOffset, byValue, 1);
            return;
        } catch (const CUsbException&) {
        }
    }
    ReportUsbFailure(pController.get(), AfxGetMainWnd());
}

// ---- size and scrolling --------------------------------------------------------------------

void CHexViewBase::resizeEvent(QResizeEvent*)
{
    OnSize();
}

void CHexViewBase::OnSize()
{
    const int cx = viewport()->width();
    const int cy = viewport()->height();
    const int nBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    Resize(static_cast<std::uint32_t>(qMax(0, cy)), static_cast<std::uint32_t>(qMax(0, cx - nBarWidth)));
    SyncScrollBars();
    PlaceCaret();
}

void CHexViewBase::SyncScrollBars()
{
    QScrollBar* pVert = verticalScrollBar();
    pVert->setRange(0, int(VerticalLimit()));
    pVert->setSingleStep(int(m_nLineHeight));
    pVert->setPageStep(int(qMax(1u, m_nPageHeight)));
    pVert->setValue(m_nScrollY);

    QScrollBar* pHorz = horizontalScrollBar();
    pHorz->setRange(0, int(HorizontalLimit()));
    pHorz->setSingleStep(1);
    pHorz->setPageStep(int(qMax(1u, m_nPageWidth)));
    pHorz->setValue(m_nScrollX);
}

void CHexViewBase::scrollContentsBy(int, int)
{
    // Positions live in the view's own fields; every scroll repaints (and re-reads) instead.
}

void CHexViewBase::OnScrollBarAction(bool bVertical, int nAction)
{
    EScrollCode nCode;
    if (ScrollCodeOf(nAction, nCode)) {
        if (bVertical)
            OnVScroll(nCode);
        else
            OnHScroll(nCode);
    }
    // Qt has already moved the slider by its own rule; put it where the view says.
    QScrollBar* pBar = bVertical ? verticalScrollBar() : horizontalScrollBar();
    pBar->setSliderPosition(bVertical ? m_nScrollY : m_nScrollX);
}

void CHexViewBase::OnVScroll(EScrollCode nCode)
{
    std::int64_t nDelta = 0;
    if (ScrollDelta(true, nCode, verticalScrollBar()->sliderPosition(), nDelta))
        ScrollBy(true, nDelta);
}

void CHexViewBase::OnHScroll(EScrollCode nCode)
{
    std::int64_t nDelta = 0;
    if (ScrollDelta(false, nCode, horizontalScrollBar()->sliderPosition(), nDelta))
        ScrollBy(false, nDelta);
}

void CHexViewBase::wheelEvent(QWheelEvent* pEvent)
{
    const int nDelta = pEvent->angleDelta().y();
    if (nDelta != 0)
        OnMouseWheel(nDelta);
    pEvent->accept();
}

void CHexViewBase::OnMouseWheel(int nDelta)
{
    ScrollBy(true, -std::int64_t(nDelta));
}

void CHexViewBase::ScrollBy(bool bVertical, std::int64_t nDelta)
{
    if (bVertical ? ScrollVertical(nDelta) : ScrollHorizontal(nDelta))
        SyncScrollBars();
    m_nNibble = 0;  // a half-typed byte is dropped
    ClampCaret();
    PlaceCaret();
    Invalidate();  // even when the position did not change
}

// ---- caret -----------------------------------------------------------------------------------

void CHexViewBase::PlaceCaret()
{
    QRect rc;
    // Only the view with the focus shows its caret.
    if (!hasFocus() || !CaretPlacement(rc)) {
        HideCaret();
        return;
    }
    UpdateCaretArea(m_rcCaret);
    m_rcCaret = rc;
    m_bCaretShown = true;
    m_bCaretOn = true;
    if (m_timerBlink.interval() > 0)
        m_timerBlink.start();
    UpdateCaretArea(m_rcCaret);
}

void CHexViewBase::HideCaret()
{
    if (!m_bCaretShown)
        return;
    m_bCaretShown = false;
    m_timerBlink.stop();
    UpdateCaretArea(m_rcCaret);
}

void CHexViewBase::UpdateCaretArea(const QRect& rc)
{
    if (rc.isEmpty())
        return;
    m_rgnCaretDirty += rc;
    viewport()->update(rc);
}

void CHexViewBase::MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bInvalidate, bool bForce)
{
    if (CHexViewLayout::MoveCaret(nDelta, nScroll, bForce)) {
        SyncScrollBars();
        if (bInvalidate)
            Invalidate();
    }
    PlaceCaret();
}

// ---- keyboard, mouse, focus ------------------------------------------------------------------

void CHexViewBase::keyPressEvent(QKeyEvent* pEvent)
{
    // With Ctrl, Alt or Meta held a key is a shortcut or a menu's, never a digit typed over a
    // byte, even when the platform hands it text.
    const bool bShortcut = (pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    ECaretKey nKey;
    if (CaretKeyOf(pEvent->key(), nKey)) {
        OnKeyDown(pEvent->key());
        pEvent->accept();
    } else if (!bShortcut && !pEvent->text().isEmpty() && pEvent->text().at(0).isPrint()) {
        OnChar(pEvent->text().at(0));
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CHexViewBase::OnKeyDown(int nQtKey)
{
    ECaretKey nKey;
    if (!CaretKeyOf(nQtKey, nKey))
        return;
    std::int32_t nDelta = 0;
    std::int32_t nScroll = 0;
    KeyDeltas(nKey, nDelta, nScroll);
    m_nNibble = 0;
    MoveCaret(nDelta, nScroll, true, false);
}

void CHexViewBase::OnChar(QChar ch)
{
    const char16_t c = ch.toUpper().unicode();
    std::uint8_t byDigit;
    if (c >= u'0' && c <= u'9')
        byDigit = static_cast<std::uint8_t>(c - u'0');
    else if (c >= u'A' && c <= u'F')
        byDigit = static_cast<std::uint8_t>(c - u'A' + 10);
    else
        return;

    // The byte written is always one the user can see.
    ClampCaret();
    if (ScrollCaretIntoView()) {
        SyncScrollBars();
        Invalidate();
    }
    if (++m_nNibble == 1) {
        m_byEdit = static_cast<std::uint8_t>(byDigit << 4);
        PlaceCaret();
        return;
    }
    m_nNibble = 0;
    m_byEdit |= byDigit;
    WriteByte(static_cast<std::uint32_t>(m_nCaret), m_byEdit);
    MoveCaret(1, static_cast<std::int32_t>(m_nLineHeight), false, false);
    Invalidate();  // reads the line back: the screen shows what the drive now holds
}

void CHexViewBase::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonDown(pEvent->position().toPoint());
}

void CHexViewBase::OnLButtonDown(const QPoint& ptClient)
{
    // A click off the bytes of a line (separators, margins) leaves the caret where it was, so
    // the next digits never land on a byte the user did not pick.
    m_nNibble = 0;
    std::int32_t nCaret = 0;
    if (HitTest(ptClient.x(), ptClient.y(), nCaret))
        m_nCaret = nCaret;
    ClampCaret();
    PlaceCaret();
}

void CHexViewBase::focusInEvent(QFocusEvent* pEvent)
{
    // A popup menu borrows the focus without the view losing it.
    if (pEvent->reason() != Qt::PopupFocusReason)
        OnSetFocus();
}

void CHexViewBase::focusOutEvent(QFocusEvent* pEvent)
{
    if (pEvent->reason() != Qt::PopupFocusReason)
        OnKillFocus();
}

void CHexViewBase::OnSetFocus()
{
    m_nNibble = 0;
    ClampCaret();
    PlaceCaret();
    Invalidate();
}

void CHexViewBase::OnKillFocus()
{
    HideCaret();
}

// ---- context menu and commands -----------------------------------------------------------------

void CHexViewBase::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QPoint pt = pEvent->globalPos();
    if (pEvent->reason() == QContextMenuEvent::Keyboard) {
        // A menu asked for from the keyboard has no point: it opens at the screen's corner.
        const QScreen* pScreen = screen();
        pt = pScreen != nullptr ? pScreen->geometry().topLeft() : QPoint(0, 0);
    }
    OnContextMenu(pt);
    pEvent->accept();
}

void CHexViewBase::OnContextMenu(const QPoint& ptScreen)
{
    m_nNibble = 0;
    QPointer<CHexViewBase> pSelf(this);
    QPointer<QMenu> pMenu = new QMenu(this);
    pMenu->addAction(QStringLiteral("Goto"))->setData(ID_GOTO);
    pMenu->addAction(QStringLiteral("Refresh"))->setData(ID_REFRESH);
    QAction* pAuto = pMenu->addAction(QStringLiteral("Auto refresh"));
    pAuto->setData(ID_AUTO_REFRESH);
    pAuto->setCheckable(true);
    pAuto->setChecked(m_bAutoRefresh);

    const QAction* pChosen = pMenu->exec(ptScreen);
    const int nCommand = pChosen != nullptr ? pChosen->data().toInt() : 0;
    delete pMenu;
    if (!pSelf)
        return;
    switch (nCommand) {
    case ID_GOTO:
        OnGoto();
        break;
    case ID_REFRESH:
        OnRefresh();
        break;
    case ID_AUTO_REFRESH:
        OnAutoRefresh();
        break;
    default:
        break;
    }
}

void CHexViewBase::OnRefresh()
{
    Invalidate();
}

void CHexViewBase::OnAutoRefresh()
{
    if (m_bAutoRefresh) {
        m_timerRefresh.stop();
        m_bAutoRefresh = false;
    } else {
        m_bAutoRefresh = true;
        m_timerRefresh.start(AUTO_REFRESH_MS, this);
    }
}

void CHexViewBase::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_timerRefresh.timerId())
        Invalidate();
    else
        QAbstractScrollArea::timerEvent(pEvent);
}

void CHexViewBase::OnGoto()
{
    QPointer<CHexViewBase> pSelf(this);
    QPointer<CDriveGotoDlg> pDlg = new CDriveGotoDlg(this);
    pDlg->m_nMinAddress = m_nBaseAddress;
    pDlg->m_nMaxAddress = m_nEndAddress;
    const int nResult = pDlg->exec();
    if (!pSelf || !pDlg)
        return;
    const std::uint32_t nAddress = pDlg->m_nAddress;
    delete pDlg;
    if (nResult != QDialog::Accepted)
        return;
    m_nCaret = static_cast<std::int32_t>(nAddress - m_nBaseAddress);
    MoveCaret(0, GotoScroll(), true, true);
}
