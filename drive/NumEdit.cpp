/*
 * Parses an edit box's text as a number; a null edit fails.
 */
#include "drive/NumEdit.h"

#include "drive/NumberParse.h"

bool GetWindowNumber(const QLineEdit* pEdit, std::uint32_t& nValue)
{
    return pEdit != nullptr && ParseNumber(pEdit->text(), nValue);
}
