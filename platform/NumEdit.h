#pragma once
// The number edit boxes of the transfer and goto dialogs. Any text may be typed; the number
// syntax is enforced only when the value is read (GetWindowNumber).

#include <QLineEdit>

class CNumEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};
