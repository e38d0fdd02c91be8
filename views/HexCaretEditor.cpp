/*
 * Turns typed characters into byte writes that the caller carries out. Type and TypeText both
 * finish in Complete, which returns the offset and value and marks the write as pending; the
 * caller then reports the outcome to Written. That report has to come before the next character is
 * typed, because m_byEdit holds the pending byte as well as a held digit.
 */
#include "views/HexCaretEditor.h"

namespace {

constexpr std::uint8_t DECIMAL_DIGITS = 10;
constexpr char16_t FIRST_PRINTABLE = u' ';
constexpr char16_t LAST_PRINTABLE = u'~';

} // namespace

bool CHexCaretEditor::HexDigit(QChar ch, std::uint8_t& byDigit)
{
    // ASCII only: a letter whose Unicode upper case is A to F is no hex digit.
    const char16_t c = ch.unicode() >= u'a' && ch.unicode() <= u'z' ? char16_t(ch.unicode() - (u'a' - u'A')) : ch.unicode();
    if (c >= u'0' && c <= u'9')
        byDigit = static_cast<std::uint8_t>(c - u'0');
    else if (c >= u'A' && c <= u'F')
        byDigit = static_cast<std::uint8_t>(c - u'A' + DECIMAL_DIGITS);
    else
        return false;
    return true;
}

bool CHexCaretEditor::AsciiByte(QChar ch, std::uint8_t& byValue)
{
    if (ch.unicode() < FIRST_PRINTABLE || ch.unicode() > LAST_PRINTABLE)
        return false;
    byValue = static_cast<std::uint8_t>(ch.unicode());
    return true;
}

std::uint8_t CHexCaretEditor::Shown(std::uint8_t byOld) const
{
    if (m_nNibble == 0)
        return byOld;
    // With 5 held, m_byEdit is 0x50, so an old byte of 0x3F shows as 0x5F.
    return static_cast<std::uint8_t>((m_byEdit & ~LOW_DIGIT) | (byOld & LOW_DIGIT));
}

CHexCaretEditor::STyped CHexCaretEditor::TypeText(QChar ch, std::int32_t nCaret)
{
    std::uint8_t byValue = 0;
    if (!AsciiByte(ch, byValue))
        return {};
    // A digit held from the hex column is given up, but only once the character is accepted; a
    // rejected one returned above and left it held.
    m_nNibble = 0;
    m_byEdit = byValue;
    return Complete(nCaret);
}

CHexCaretEditor::STyped CHexCaretEditor::Complete(std::int32_t nCaret)
{
    STyped typed;
    typed.nStep = EStep::Write;
    typed.nOffset = nCaret;
    typed.byValue = m_byEdit;
    m_bWritePending = true;
    m_nWriteOffset = nCaret;
    return typed;
}

CHexCaretEditor::STyped CHexCaretEditor::Type(QChar ch, std::int32_t nCaret)
{
    STyped typed;
    std::uint8_t byDigit = 0;
    if (!HexDigit(ch, byDigit))
        return typed;
    // Typing "4" then "6" holds 0x40 first, then completes 0x46.
    if (++m_nNibble == 1) {
        m_byEdit = static_cast<std::uint8_t>(byDigit << DIGIT_BITS);
        typed.nStep = EStep::Held;
        return typed;
    }
    m_nNibble = 0;
    m_byEdit |= byDigit;
    return Complete(nCaret);
}

CHexCaretEditor::SWritten CHexCaretEditor::Written(bool bReached)
{
    SWritten written;
    written.bNoteWrite = bReached && m_bWritePending;
    if (written.bNoteWrite) {
        written.nOffset = m_nWriteOffset;
        written.byValue = m_byEdit;
    }
    // Cleared on failure too, so a second call without a new write reports nothing.
    m_bWritePending = false;
    return written;
}
