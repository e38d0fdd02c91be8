#include "app/StatusLed.h"

#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QPainter>
#include <QPalette>
#include <QTimerEvent>

CStatusLed::CStatusLed(QWidget* pParent)
    : QWidget(pParent), m_font(QStringLiteral("Arial"))
{
    m_font.setPointSize(8);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.start(BLINK_MS, this);
}

CStatusLed::~CStatusLed()
{
    m_timer.stop();
}

void CStatusLed::SetConnected(bool bConnected)
{
    m_bConnected = bConnected;
    update();
}

QColor CStatusLed::LedColor() const
{
    const int nShade = m_bLit ? 250 : 150;
    return m_bConnected ? QColor(0, nShade, 0) : QColor(nShade, 0, 0);
}

QString CStatusLed::Caption() const
{
    return LoadString(m_bConnected ? IDS_CONNECTED : IDS_DISCONNECTED);
}

void CStatusLed::timerEvent(QTimerEvent* /*pEvent*/)
{
    m_bLit = !m_bLit;
    update();
}

void CStatusLed::paintEvent(QPaintEvent* /*pEvent*/)
{
    QPainter painter(this);
    const QRect rc = rect();
    painter.fillRect(rc, palette().color(QPalette::Button));

    const QColor color = LedColor();
    // A smooth edge: a stepped one looks broken at this size.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // A circle the pane's height at its left edge, filled to the pixel edges of that box.
    const int nDiameter = rc.height();
    painter.drawEllipse(QRectF(rc.left(), rc.top(), nDiameter, nDiameter));

    painter.setFont(m_font);
    // The pane's own text colour: black on the usual light face, light on a dark one.
    painter.setPen(palette().color(QPalette::ButtonText));
    // Centred down the pane, beside the circle.
    const QRect rcText(rc.left() + nDiameter + 2, rc.top(), qMax(0, rc.width() - nDiameter - 2), rc.height());
    painter.drawText(rcText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption());
}
