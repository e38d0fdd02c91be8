#pragma once
// The program's icons (the application's, the view windows' under their templates' ids) and
// tool bar images, drawn from the SVGs in the resource file.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's icon: the frame's resource id, as its menu and caption have it.
constexpr int IDI_APP = 130;
// Its id as an icon control's text in a dialog template.
#define IDI_APP_TEXT "130"

// Icon by resource id; a null icon for an unknown id.
QIcon LoadAppIcon(int nId);
// Tool bar image of a command; a null icon when the command has no button. Its outlines are
// drawn in the application palette's text colour of the moment.
QIcon LoadToolBarIcon(int nCommandId);
// The SVG text of a command's tool bar image, its outlines still "currentColor"; empty when the
// command has no button.
QByteArray ToolBarIconSvg(int nCommandId);
// The SVG with its "currentColor" outlines in ink.
QByteArray SvgWithInk(const QByteArray& svg, const QColor& ink);
// SVG text rendered at exactly that size in device-independent pixels.
QPixmap RenderSvgData(const QByteArray& svg, const QSize& size, qreal dDevicePixelRatio = 1.0);
// The icon rendered at exactly that size in device-independent pixels, with that many device
// pixels to one, for icon controls of dialogs.
QPixmap RenderIcon(int nId, const QSize& size, qreal dDevicePixelRatio = 1.0);
