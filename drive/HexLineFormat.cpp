/*
 * Builds the dump's text one character at a time, at fixed widths, so that the header's column
 * arithmetic fits what is drawn. FormatLine and FormatHeaderLine walk the sixteen bytes in the
 * same way, so a change of spacing in one has to be made in the other and in the column constants.
 * FormatCopyText has its own layout, with no text column or group separator. The functions keep no
 * state between calls.
 */
#include "drive/HexLineFormat.h"

namespace {

constexpr char s_hexDigits[] = "0123456789ABCDEF";

void AppendHexByte(QString& str, std::uint8_t by)
{
    str += QLatin1Char(s_hexDigits[by >> 4]);
    str += QLatin1Char(s_hexDigits[by & 0x0F]);
}

} // namespace

QString FormatLine(std::uint32_t nAddress, const std::uint8_t bytes[HEX_LINE_BYTES])
{
    return FormatLine(nAddress, bytes, HEX_LINE_BYTES);
}

QString FormatLine(std::uint32_t nAddress, const std::uint8_t bytes[HEX_LINE_BYTES], int nRead)
{
    QString str;
    str.reserve(HEX_LINE_LENGTH);
    for (int shift = 24; shift >= 0; shift -= 8)
        AppendHexByte(str, static_cast<std::uint8_t>(nAddress >> shift));
    str += QLatin1String("   ");
    for (int i = 0; i < HEX_LINE_BYTES; ++i) {
        // The blank after byte 7 is already there, so these two characters put byte 8's digits at
        // column 11 + 24 + 2 = 37, the value of HexDigitsColumn(8).
        if (i == HEX_LINE_GROUP_BYTES)
            str += QLatin1String("- ");
        if (i < nRead)
            AppendHexByte(str, bytes[i]);
        else
            str += QLatin1String("??");
        if (i != HEX_LINE_BYTES - 1)
            str += QLatin1Char(' ');
    }
    str += QLatin1String("   ");
    for (int i = 0; i < HEX_LINE_BYTES; ++i) {
        if (i >= nRead) {
            str += QLatin1Char(' ');
            continue;
        }
        const std::uint8_t by = bytes[i];
        str += (by >= 0x20 && by <= 0x7E) ? QLatin1Char(static_cast<char>(by)) : QLatin1Char('.');
    }
    return str;
}

QString FormatHeaderLine()
{
    QString str(HexDigitsColumn(0), QLatin1Char(' '));
    str.reserve(HEX_LINE_LENGTH);
    for (int i = 0; i < HEX_LINE_BYTES; ++i) {
        if (i == HEX_LINE_GROUP_BYTES)
            str += QLatin1String("  ");
        str += QLatin1Char('0');
        str += QLatin1Char(s_hexDigits[i]);
        if (i != HEX_LINE_BYTES - 1)
            str += QLatin1Char(' ');
    }
    str += QLatin1String("   ");
    for (int i = 0; i < HEX_LINE_BYTES; ++i)
        str += QLatin1Char(s_hexDigits[i]);
    return str;
}

QString FormatCopyText(std::uint32_t nAddress, const std::uint8_t* pBytes, std::size_t nCount)
{
    QString str;
    if (nCount == 0)
        return str;
    // In 64 bits, the end of a range reaching the top of the address space is 0x100000000 instead
    // of wrapping to 0.
    const std::uint64_t nEnd = std::uint64_t(nAddress) + nCount;
    const bool bLines = nAddress / HEX_LINE_BYTES != (nEnd - 1) / HEX_LINE_BYTES;
    str.reserve(static_cast<qsizetype>(nCount * 3 + (bLines ? (nCount / HEX_LINE_BYTES + 1) * 11 : 0)));
    std::uint64_t nAt = nAddress;
    for (std::size_t i = 0; i < nCount; ++i, ++nAt) {
        // The first byte starts a line wherever it lies, so its address is not rounded down: the
        // example above begins with "0000000E: ".
        const bool bLineStart = i == 0 || nAt % HEX_LINE_BYTES == 0;
        if (bLineStart && bLines) {
            if (i != 0)
                str += QLatin1Char('\n');
            for (int shift = 24; shift >= 0; shift -= 8)
                AppendHexByte(str, static_cast<std::uint8_t>(nAt >> shift));
            str += QLatin1String(": ");
        } else if (!bLineStart) {
            str += QLatin1Char(' ');
        }
        AppendHexByte(str, pBytes[i]);
    }
    return str;
}
