#include "app/AppPalette.h"

#include <QApplication>
#include <QStyleFactory>

QPalette DarkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor disabled(127, 127, 127);
    QPalette palette(text, window, window.lighter(150), window.darker(200), window.darker(150), text, text, base, window);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(90, 160, 240));
    palette.setColor(QPalette::PlaceholderText, disabled);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void ApplyPaletteFromEnvironment()
{
    const QString strValue = qEnvironmentVariable("PALOMIR_DARK").trimmed().toLower();
    if (strValue != QLatin1String("1") && strValue != QLatin1String("yes") && strValue != QLatin1String("true")
        && strValue != QLatin1String("on"))
        return;
    if (QStyle* pStyle = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(pStyle);
    QApplication::setPalette(DarkPalette());
}
