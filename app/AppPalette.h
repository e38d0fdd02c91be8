#pragma once
// A dark look for desktops that hand Qt no dark palette of their own: PALOMIR_DARK=1 starts
// Palomir with the Fusion style and DarkPalette(). Otherwise the platform's palette stands.

#include <QPalette>

QPalette DarkPalette();

// Applies the dark look when PALOMIR_DARK is 1, yes, true or on. Call once the application
// object exists.
void ApplyPaletteFromEnvironment();
