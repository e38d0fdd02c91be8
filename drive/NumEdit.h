#pragma once
// The number edit boxes of the transfer and goto dialogs. Any text may be typed; the number
// syntax is enforced only when the value is read with GetWindowNumber.

#include <QLineEdit>

#include <cstdint>

class CNumEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};

// Reads the edit's whole text and parses it with ParseNumber; nValue is left alone on failure.
bool GetWindowNumber(const QLineEdit* pEdit, std::uint32_t& nValue);
