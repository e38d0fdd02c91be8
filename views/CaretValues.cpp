/*
 * Formats the caret's address and the integers that start there as lines of text.
 * FormatCaretValues() builds the rows, Value() turns the bytes into one number or a dash, and
 * AppendRow() pads the cells so that the columns line up. Nothing is kept between calls.
 */
#include "views/CaretValues.h"

#include "platform/Strings.h"
#include "res/StringTable.h"

namespace {

constexpr int LABEL_WIDTH = 6;
constexpr int VALUE_WIDTH = 13;
const QString s_strNone = QStringLiteral("\u2014");

// The most significant byte goes in first: bytes 12 34 give 0x3412 when little-endian, where index
// 1 is taken before index 0, and 0x1234 when big-endian.
std::uint32_t Compose(const std::uint8_t* pBytes, int nBytes, bool bLittle)
{
    std::uint32_t n = 0;
    for (int i = 0; i < nBytes; ++i)
        n = (n << 8) | pBytes[bLittle ? nBytes - 1 - i : i];
    return n;
}

QString Value(const std::uint8_t* pBytes, int nAvailable, int nBytes, bool bSigned, bool bLittle)
{
    if (nAvailable < nBytes)
        return s_strNone;
    const std::uint32_t n = Compose(pBytes, nBytes, bLittle);
    if (!bSigned)
        return QString::number(n);
    // For two bytes the shift is 16: 0xFFFE becomes 0xFFFE0000, which comes back as -2. For four
    // bytes it is 0.
    const int nShift = 32 - 8 * nBytes;
    // Sign extension by shifting the value's top bit into bit 31 and back.
    return QString::number(static_cast<std::int32_t>(n << nShift) >> nShift);
}

void AppendRow(QString& str, const QString& strLabel, const QString& strLittle, const QString& strBig)
{
    str += QLatin1Char('\n');
    str += strLabel.leftJustified(LABEL_WIDTH);
    // An empty strBig marks a row with a single column, which then gets no trailing blanks.
    if (strBig.isEmpty())
        str += strLittle;
    else
        str += strLittle.leftJustified(VALUE_WIDTH) + strBig;
}

} // namespace

QString FormatCaretValues(std::uint32_t nAddress, const std::uint8_t* pBytes, int nAvailable, const QString& strLabel)
{
    // With no bytes to read, each value row shows the dash and pBytes is not touched.
    if (pBytes == nullptr || nAvailable < 0)
        nAvailable = 0;
    QString str = LoadString(IDS_CARET_ADDRESS) + QString::asprintf("%08X", nAddress);
    if (!strLabel.isEmpty())
        AppendRow(str, QStringLiteral("label"), strLabel, QString());
    AppendRow(str, QString(), QStringLiteral("LE"), QStringLiteral("BE"));
    // One byte has no byte order: its row has one column.
    AppendRow(str, QStringLiteral("u8"), Value(pBytes, nAvailable, 1, false, true), QString());
    AppendRow(str, QStringLiteral("s8"), Value(pBytes, nAvailable, 1, true, true), QString());
    for (const int nBytes : {2, 4}) {
        for (const bool bSigned : {false, true}) {
            const QString strLabel = QStringLiteral("%1%2").arg(bSigned ? 's' : 'u').arg(8 * nBytes);
            AppendRow(str, strLabel, Value(pBytes, nAvailable, nBytes, bSigned, true),
                      Value(pBytes, nAvailable, nBytes, bSigned, false));
        }
    }
    return str;
}
