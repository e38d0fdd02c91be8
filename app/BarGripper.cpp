/*
 * Paints a dock handle's dots, with the colour worked out from the palette at each paint.
 */
#include "app/BarGripper.h"

#include <QPainter>
#include <QPalette>

QColor CBarGripper::DotColor() const
{
    const QColor face = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    return QColor((face.red() + text.red()) / 2, (face.green() + text.green()) / 2, (face.blue() + text.blue()) / 2);
}

void CBarGripper::paintEvent(QPaintEvent* /*pEvent*/)
{
    QPainter painter(this);
    const QColor dot = DotColor();
    // At a height of 20 the dots start at 3, 6, 9, 12 and 15.
    for (int y = 3; y < height() - 3; y += 3)
        painter.fillRect(3, y, 2, 2, dot);
}
