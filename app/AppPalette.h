#pragma once
// A dark look for desktops that hand Qt no dark palette of their own: PALOMIR_DARK=1 starts
// Palomir with the Fusion style and DarkPalette(). Otherwise the platform's palette stands.

#include <QPalette>

class QStyle;

QPalette DarkPalette();

// The Fusion style as the dark look uses it: menus framed by a line that stands out from the
// views under them (Fusion's own frame is a shade of the menu's face, lost on a dark base).
QStyle* CreateDarkStyle();

// Applies the dark look when PALOMIR_DARK is 1, yes, true or on. Call once the application
// object exists.
void ApplyPaletteFromEnvironment();
