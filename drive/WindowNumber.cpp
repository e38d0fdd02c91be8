/*
 * Parses an edit box's text as a number; a null box fails.
 */
#include "drive/WindowNumber.h"

#include "platform/NumberParse.h"

bool GetWindowNumber(const QLineEdit* pEdit, std::uint32_t& nValue)
{
    return pEdit != nullptr && ParseNumber(pEdit->text(), nValue);
}
