// The hex view's size and scrolling: the scroll bars and the wheel move the layout's
// positions, and every scroll repaints (and so re-reads) the rows.

#include "views/HexViewBase.h"

#include "views/HexHeaderBar.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace {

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
    m_layout.Resize(static_cast<std::uint32_t>(qMax(0, cy)), static_cast<std::uint32_t>(qMax(0, cx - nBarWidth)));
    const QRect rcViewport = viewport()->geometry();
    const int nHeader = CHexHeaderBar::HeightFor(int(m_layout.LineHeight()));
    m_pHeader->setGeometry(rcViewport.left(), rcViewport.top() - nHeader, rcViewport.width(), nHeader);
    SyncScrollBars();
    PlaceCaret();
}

void CHexViewBase::SyncScrollBars()
{
    // The bars follow the view here; their value signals must not scroll it back.
    const bool bWasSyncing = m_bSyncingBars;
    m_bSyncingBars = true;
    QScrollBar* pVert = verticalScrollBar();
    pVert->setRange(0, int(m_layout.VerticalLimit()));
    pVert->setSingleStep(int(m_layout.LineHeight()));
    pVert->setPageStep(int(qMax(1u, m_layout.PageHeight())));
    pVert->setValue(m_layout.ScrollY());

    QScrollBar* pHorz = horizontalScrollBar();
    pHorz->setRange(0, int(m_layout.HorizontalLimit()));
    pHorz->setSingleStep(int(qMax(1u, m_layout.Metrics().nCharWidth)));
    pHorz->setPageStep(int(qMax(1u, m_layout.PageWidth())));
    pHorz->setValue(m_layout.ScrollX());
    m_bSyncingBars = bWasSyncing;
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
    pBar->setSliderPosition(bVertical ? m_layout.ScrollY() : m_layout.ScrollX());
}

void CHexViewBase::OnScrollBarValue(bool bVertical, int nValue)
{
    if (m_bSyncingBars)
        return;
    const int nPos = bVertical ? m_layout.ScrollY() : m_layout.ScrollX();
    if (nValue != nPos)
        ScrollBy(bVertical, std::int64_t(nValue) - nPos);
}

void CHexViewBase::OnVScroll(EScrollCode nCode)
{
    std::int64_t nDelta = 0;
    if (m_layout.ScrollDelta(true, nCode, verticalScrollBar()->sliderPosition(), nDelta))
        ScrollBy(true, nDelta);
}

void CHexViewBase::OnHScroll(EScrollCode nCode)
{
    std::int64_t nDelta = 0;
    if (m_layout.ScrollDelta(false, nCode, horizontalScrollBar()->sliderPosition(), nDelta))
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
    if (bVertical ? m_layout.ScrollVertical(nDelta) : m_layout.ScrollHorizontal(nDelta)) {
        SyncScrollBars();
        if (!bVertical)
            m_pHeader->update();
    }
    DropHeldDigit();  // a half-typed byte is dropped
    m_layout.ClampCaret();
    PlaceCaret();
    Invalidate();  // even when the position did not change
}
