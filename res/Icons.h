#pragma once
// The program's icons (application 130, view windows 132 to 134) and tool bar images, drawn
// from the SVGs in the resource file.

#include <QIcon>
#include <QPixmap>

// Icon by resource id; a null icon for an unknown id.
QIcon LoadAppIcon(int nId);
// Tool bar image of a command; a null icon when the command has no button.
QIcon LoadToolBarIcon(int nCommandId);
// The icon rendered at exactly that size in device-independent pixels, with that many device
// pixels to one, for icon controls of dialogs.
QPixmap RenderIcon(int nId, const QSize& size, qreal dDevicePixelRatio = 1.0);
