#pragma once
// Tool bar resource 130: the command of each button, left to right; ID_SEPARATOR for a gap.

#include "res/Menus.h"

#include <QSize>

#include <span>

constexpr QSize kToolBarButtonSize{16, 15};

std::span<const int> ToolBarButtons();
