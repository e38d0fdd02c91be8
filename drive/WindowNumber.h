#pragma once
// The number typed into an edit box of a dialog or bar.

#include <QLineEdit>

#include <cstdint>

// Reads the edit's whole text and parses it with ParseNumber; nValue is left alone on failure.
bool GetWindowNumber(const QLineEdit* pEdit, std::uint32_t& nValue);
