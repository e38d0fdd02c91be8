/*
 * Builds a dark look from a palette and a Fusion-based style, and puts both on the application
 * when the environment asks for them. The style takes its menu line from the palette in each style
 * option, so the line follows the colours the menu is drawn with.
 */
#include "app/AppPalette.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

QPalette DarkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor disabled(127, 127, 127);
    // Button and window share one face; the light, dark and mid shades for bevels are scaled from
    // it, 53 becoming about 79 when 150 percent lighter and about 26 at half brightness.
    QPalette palette(text, window, window.lighter(150), window.darker(200), window.darker(150), text, text, base, window);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(90, 160, 240));
    palette.setColor(QPalette::PlaceholderText, disabled);
    // Only the disabled group changes here: the roles set above hold for every group, so greyed
    // text would otherwise look like live text.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

namespace {

class CDarkStyle : public QProxyStyle
{
public:
    CDarkStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* pOption, QPainter* pPainter,
                       const QWidget* pWidget) const override
    {
        // Fusion draws a menu's edge with its panel, in a shade that a dark view swallows.
        if (element != PE_FrameMenu && element != PE_PanelMenu) {
            QProxyStyle::drawPrimitive(element, pOption, pPainter, pWidget);
            return;
        }
        // The panel gets Fusion's face first and the line over it; a frame alone gets just the
        // line.
        if (element == PE_PanelMenu)
            QProxyStyle::drawPrimitive(element, pOption, pPainter, pWidget);
        // Between the menu's face and its text: clear of the dark views and of the face.
        const QColor face = pOption->palette.color(QPalette::Window);
        const QColor text = pOption->palette.color(QPalette::WindowText);
        // Goes 45 percent of the way from face to text in whole numbers: 53 and 230 give 53 + 177
        // * 45 / 100 = 132.
        const auto mix = [](int a, int b) { return a + (b - a) * 45 / 100; };
        const QColor line(mix(face.red(), text.red()), mix(face.green(), text.green()), mix(face.blue(), text.blue()));
        pPainter->save();
        pPainter->setPen(line);
        pPainter->setBrush(Qt::NoBrush);
        // A thin pen draws the right and bottom edges one pixel outside the rectangle, so it is
        // shrunk by one to stay within the menu.
        pPainter->drawRect(pOption->rect.adjusted(0, 0, -1, -1));
        pPainter->restore();
    }
};

} // namespace

QStyle* CreateDarkStyle()
{
    return new CDarkStyle;
}

void ApplyPaletteFromEnvironment()
{
    // An unset variable reads as an empty string, which matches none of the values and leaves the
    // look alone.
    const QString strValue = qEnvironmentVariable("PALOMIR_DARK").trimmed().toLower();
    if (strValue != QLatin1String("1") && strValue != QLatin1String("yes") && strValue != QLatin1String("true")
        && strValue != QLatin1String("on"))
        return;
    // The application takes ownership of the style.
    QApplication::setStyle(CreateDarkStyle());
    QApplication::setPalette(DarkPalette());
}
