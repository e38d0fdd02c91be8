/*
 * Paints the captions with a layout and a line painter held by reference, so both must outlive the
 * widget. Button and move events end here, while the wheel is handed to the rows widget.
 */
#include "views/HexHeaderBar.h"

#include "views/HexLinePainter.h"
#include "views/HexViewLayout.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

CHexHeaderBar::CHexHeaderBar(const CHexViewLayout& layout, CHexLinePainter& painter, QWidget* pRows,
                             QWidget* pParent)
    : QWidget(pParent), m_layout(layout), m_painter(painter), m_pRows(pRows)
{
    // DrawHeader fills the whole dirty area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CHexHeaderBar::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(this);
    m_painter.DrawHeader(painter, pEvent->rect(), m_layout, height(), HexColors(palette()));
}

void CHexHeaderBar::mousePressEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
}

void CHexHeaderBar::mouseReleaseEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
}

void CHexHeaderBar::mouseMoveEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
}

void CHexHeaderBar::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
}

void CHexHeaderBar::wheelEvent(QWheelEvent* pEvent)
{
    if (m_pRows != nullptr)
        QCoreApplication::sendEvent(m_pRows, pEvent);
    // Accepted last, whatever the rows' handler decided, so that the parent does not get the same
    // wheel turn again.
    pEvent->accept();
}
