#include "app/StatusError.h"

#include "platform/StatusCodes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTimerEvent>

CStatusError::CStatusError(QWidget* pParent)
    : QWidget(pParent), m_font(QStringLiteral("Arial"))
{
    m_font.setPointSize(9);
    // Painting covers the whole pane; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CStatusError::~CStatusError()
{
    m_timer.stop();
    m_bShowing = false;
}

void CStatusError::ShowStatusCode(unsigned nStatus)
{
    // An unknown code leaves the text shown before.
    if (const QString strText = StatusText(static_cast<EStatusCode>(nStatus)); !strText.isEmpty())
        m_strText = strText;
    // start() on a running timer restarts the 3 s.
    m_timer.start(DISPLAY_MS, this);
    m_bShowing = true;
    update();
}

void CStatusError::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        emit Clicked();
    QWidget::mousePressEvent(pEvent);
}

void CStatusError::timerEvent(QTimerEvent* /*pEvent*/)
{
    Clear();
}

void CStatusError::Clear()
{
    m_timer.stop();
    m_bShowing = false;
    update();
}

void CStatusError::paintEvent(QPaintEvent* /*pEvent*/)
{
    QPainter painter(this);
    const QRect rc = rect();
    if (!m_bShowing) {
        painter.fillRect(rc, palette().color(QPalette::Button));
        return;
    }
    painter.fillRect(rc, QColor(255, 0, 0));
    painter.setPen(QColor(255, 255, 255));
    painter.setFont(m_font);
    painter.setClipRect(rc);
    // Centred down the pane; the text's leading blank is its margin on the left.
    painter.drawText(rc, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strText);
}
