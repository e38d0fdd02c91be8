#include "views/HexCaretEditor.h"

namespace {

constexpr std::uint8_t DECIMAL_DIGITS = 10;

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

CHexCaretEditor::STyped CHexCaretEditor::Type(QChar ch, std::int32_t nCaret)
{
    STyped typed;
    std::uint8_t byDigit = 0;
    if (!HexDigit(ch, byDigit))
        return typed;
    if (++m_nNibble == 1) {
        m_byEdit = static_cast<std::uint8_t>(byDigit << DIGIT_BITS);
        typed.nStep = EStep::Held;
        return typed;
    }
    m_nNibble = 0;
    m_byEdit |= byDigit;
    typed.nStep = EStep::Write;
    typed.nOffset = nCaret;
    typed.byValue = m_byEdit;
    m_bWritePending = true;
    m_nWriteOffset = nCaret;
    return typed;
}

CHexCaretEditor::SWritten CHexCaretEditor::Written(bool bReached)
{
    SWritten written;
    written.bNoteWrite = bReached && m_bWritePending;
    if (written.bNoteWrite) {
        written.nOffset = m_nWriteOffset;
        written.byValue = m_byEdit;
    }
    m_bWritePending = false;
    return written;
}
