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
        if (i == 8)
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
