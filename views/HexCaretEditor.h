#pragma once
// Typing over the bytes of a hex view, without a widget. In the hex column two hex digits
// make a byte: the first is held (the caret then stands on the low digit, and the byte shows
// the typed digit over its old low one until the second comes); the second makes the byte.
// In the text column a printable ASCII character is the byte. A made byte goes to the drive
// at the caret, and the caret steps on to the next byte whether the write reached the drive
// or not. Any caret move, scroll or focus change drops a held digit.

#include <QChar>

#include <cstdint>

class CHexCaretEditor
{
public:
    // Bytes the caret steps on after a byte was typed.
    static constexpr std::int32_t CARET_STEP = 1;

    enum class EStep
    {
        Ignored,  // not a hex digit: nothing changes
        Held,     // the high digit, kept until the low one comes
        Write,    // the byte is complete: write it
    };

    struct STyped
    {
        EStep nStep = EStep::Ignored;
        std::int32_t nOffset = 0;  // Write: the caret offset the byte goes to
        std::uint8_t byValue = 0;  // Write: the byte
    };

    struct SWritten
    {
        // The byte reached the drive: the next read compares with it, so the user's own byte
        // is not marked as changed by the drive.
        bool bNoteWrite = false;
        std::int32_t nOffset = 0;  // bNoteWrite: where the byte went
        std::uint8_t byValue = 0;  // bNoteWrite: the byte
        std::int32_t nCaretDelta = CARET_STEP;
    };

    // The value of a hex digit in either case; false for any other character.
    static bool HexDigit(QChar ch, std::uint8_t& byDigit);
    // The byte of a character typed in the text column: printable ASCII (blank to tilde)
    // only, the characters the text column shows as themselves.
    static bool AsciiByte(QChar ch, std::uint8_t& byValue);

    // ch typed with the caret on offset nCaret. Anything but a hex digit leaves a held digit
    // as it is.
    STyped Type(QChar ch, std::int32_t nCaret);
    // ch typed in the text column with the caret on offset nCaret: a printable ASCII
    // character is written as it is; anything else is ignored.
    STyped TypeText(QChar ch, std::int32_t nCaret);
    // The write the last Type asked for reached the drive or failed. The typed byte is not
    // kept for another try either way: a failed one is dropped, and the caret steps on.
    SWritten Written(bool bReached);

    // Drops a held digit.
    void Drop() { m_nNibble = 0; }
    // Digits of the caret's byte typed so far: 0, or 1 while the high digit is held.
    std::uint32_t Nibble() const { return m_nNibble; }
    // What the caret's byte shows while a digit is held: the typed high digit over the low
    // digit of byOld, the byte as last read.
    std::uint8_t Shown(std::uint8_t byOld) const;
    // The held high digit, 0 to 15; meaningful while Nibble() is 1.
    std::uint8_t HeldDigit() const { return static_cast<std::uint8_t>(m_byEdit >> DIGIT_BITS); }

private:
    static constexpr unsigned DIGIT_BITS = 4;
    static constexpr std::uint8_t LOW_DIGIT = 0x0F;

    STyped Complete(std::int32_t nCaret);

    std::uint32_t m_nNibble = 0;
    std::uint8_t m_byEdit = 0;
    bool m_bWritePending = false;  // a Type asked for a write that Written has not seen yet
    std::int32_t m_nWriteOffset = 0;
};
