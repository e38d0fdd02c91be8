/*
 * Parses short type names into a width, a sign flag and a byte order, and uses these to turn
 * number text into bytes and bytes back into numbers. RangeOf supplies the limits that EncodeValue
 * checks against and RangeText prints in its refusals. The shifts rely on a width of 1, 2 or 4
 * bytes, which is what ParseValueType yields.
 */
#include "platform/ValueType.h"

#include "platform/NumberParse.h"

namespace {

struct STypeRange
{
    std::int64_t nMin;
    std::int64_t nMax;
};

STypeRange RangeOf(const SValueType& type)
{
    // The shifts are done in 64 bits because a 4-byte type needs 1 << 32. One byte gives -128 to
    // 127 signed and 0 to 255 unsigned.
    const int nBits = 8 * type.nBytes;
    if (type.bSigned)
        return {-(std::int64_t(1) << (nBits - 1)), (std::int64_t(1) << (nBits - 1)) - 1};
    return {0, (std::int64_t(1) << nBits) - 1};
}

QString RangeText(const STypeRange& range)
{
    return QStringLiteral("%1 to %2").arg(range.nMin).arg(range.nMax);
}

} // namespace

std::optional<SValueType> ParseValueType(const QString& strText)
{
    QString str = strText;
    SValueType type;
    // The suffix goes first, so that what follows the sign letter is just the width: "i32le"
    // becomes "i32", then "32".
    if (str.endsWith(QLatin1String("le"))) {
        type.bLittle = true;
        str.chop(2);
    }
    if (str.startsWith(QLatin1Char('i')))
        type.bSigned = true;
    else if (!str.startsWith(QLatin1Char('u')))
        return std::nullopt;
    const QStringView bits = QStringView(str).mid(1);
    if (bits == QLatin1String("8"))
        type.nBytes = 1;
    else if (bits == QLatin1String("16"))
        type.nBytes = 2;
    else if (bits == QLatin1String("32"))
        type.nBytes = 4;
    else
        return std::nullopt;
    // One byte has no order to name.
    if (type.nBytes == 1 && type.bLittle)
        return std::nullopt;
    return type;
}

QString ValueTypeName(const SValueType& type)
{
    return QStringLiteral("%1%2%3")
        .arg(type.bSigned ? QLatin1Char('i') : QLatin1Char('u'))
        .arg(8 * type.nBytes)
        .arg(type.bLittle ? QLatin1String("le") : QLatin1String(""));
}

bool EncodeValue(const SValueType& type, const QString& strValue, std::uint8_t* pOut, QString* pWhy)
{
    const bool bNegative = strValue.startsWith(QLatin1Char('-'));
    const QString strDigits = bNegative ? strValue.mid(1) : strValue;
    // ParseNumber only judges the syntax here; its result is dropped, and the magnitude is read
    // again below in 64 bits.
    std::uint32_t nIgnored = 0;
    if (!ParseNumber(strDigits, nIgnored)) {
        if (pWhy != nullptr)
            *pWhy = QStringLiteral("'%1' is no number").arg(strValue);
        return false;
    }
    if (bNegative && !type.bSigned) {
        if (pWhy != nullptr)
            *pWhy = QStringLiteral("%1 is unsigned: no '-'").arg(ValueTypeName(type));
        return false;
    }
    // The number syntax saturates at 32 bits; here a value too large must be refused.
    const bool bHex = strDigits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool bOk = false;
    const quint64 nMagnitude = bHex ? strDigits.mid(2).toULongLong(&bOk, 16) : strDigits.toULongLong(&bOk, 10);
    const STypeRange range = RangeOf(type);
    const std::int64_t nAllBits = (std::int64_t(1) << (8 * type.nBytes)) - 1;
    // Bounding the magnitude by the type's full bit width first keeps the conversion to a signed
    // 64-bit number from overflowing. For i16, 40000 passes this test (at most 65535) but fails
    // the range test below (at most 32767).
    bool bFits = bOk && nMagnitude <= quint64(nAllBits);
    std::int64_t nValue = 0;
    if (bFits) {
        nValue = bNegative ? -std::int64_t(nMagnitude) : std::int64_t(nMagnitude);
        // Hex spells a signed type's bit pattern: 0xFFFF is -1 as i16.
        const bool bPattern = bHex && !bNegative;
        bFits = bPattern || (nValue >= range.nMin && nValue <= range.nMax);
    }
    if (!bFits) {
        if (pWhy != nullptr)
            *pWhy = QStringLiteral("%1 does not fit %2 (%3)").arg(strValue, ValueTypeName(type), RangeText(range));
        return false;
    }
    // The conversion keeps the low 32 bits in two's complement: -2 becomes 0xFFFFFFFE, and as i16
    // its bytes are FF FE, or FE FF with "le".
    const std::uint32_t nBits = static_cast<std::uint32_t>(nValue);
    for (int i = 0; i < type.nBytes; ++i) {
        const int nShift = 8 * (type.bLittle ? i : type.nBytes - 1 - i);
        pOut[i] = static_cast<std::uint8_t>(nBits >> nShift);
    }
    return true;
}

std::int64_t DecodeValue(const SValueType& type, const std::uint8_t* pBytes)
{
    // Bytes are taken from the most significant down, whichever end of the buffer that is, so the
    // loop needs no second form for little-endian.
    std::uint32_t n = 0;
    for (int i = 0; i < type.nBytes; ++i)
        n = (n << 8) | pBytes[type.bLittle ? type.nBytes - 1 - i : i];
    if (!type.bSigned)
        return n;
    // Moves the type's top bit up to bit 31, so that the signed shift back copies it downwards:
    // the i8 byte 0xFE becomes 0xFE000000 and then -2.
    const int nShift = 32 - 8 * type.nBytes;
    return static_cast<std::int32_t>(n << nShift) >> nShift;
}
