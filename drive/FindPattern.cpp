/*
 * A query is parsed by its kind into pattern bytes and a mask of equal length, and the first part
 * that cannot be read ends the parse. The parsers treat blank input as a success with no bytes,
 * and ParseFindQuery turns that into one common refusal. They fill a local pattern, so the
 * caller's is replaced only by a complete one.
 */
#include "drive/FindPattern.h"

#include "platform/ValueType.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

void Fail(QString* pWhy, const QString& strWhy)
{
    if (pWhy != nullptr)
        *pWhy = strWhy;
}

// One blank-separated word of hex pairs: "3F", "A?", "??", or several together ("123F46").
bool ParseHexWord(const QString& strWord, SFindPattern& pattern, QString* pWhy)
{
    const QString strBad = QStringLiteral("'%1' is not a hex byte").arg(strWord);
    // An even length also guarantees that i + nNibble stays inside the word in the loop below.
    if (strWord.size() % 2 != 0) {
        Fail(pWhy, strBad);
        return false;
    }
    for (qsizetype i = 0; i < strWord.size(); i += 2) {
        std::uint8_t nByte = 0;
        std::uint8_t nMask = 0;
        for (int nNibble = 0; nNibble < 2; ++nNibble) {
            const QChar c = strWord[i + nNibble];
            const int nShift = nNibble == 0 ? 4 : 0;
            // A skipped nibble leaves zeros in both value and mask: "A?" gives 0xA0 under 0xF0,
            // "?3" gives 0x03 under 0x0F. This is what keeps the bytes masked, as the matcher
            // expects.
            if (c == QLatin1Char('?'))
                continue;
            const int nDigit = HexDigit(c);
            if (nDigit < 0) {
                Fail(pWhy, strBad);
                return false;
            }
            nByte |= std::uint8_t(nDigit << nShift);
            nMask |= std::uint8_t(0x0F << nShift);
        }
        pattern.bytes.push_back(nByte);
        pattern.mask.push_back(nMask);
    }
    return true;
}

bool ParseHex(const QString& strText, SFindPattern& pattern, QString* pWhy)
{
    // Both digits of a byte must stand in the same word: "12 34" is two bytes, but "1 2" is
    // refused.
    const QStringList words = strText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& strWord : words) {
        if (!ParseHexWord(strWord, pattern, pWhy))
            return false;
    }
    return true;
}

bool ParseText(const QString& strText, bool bUtf16, SFindPattern& pattern, QString* pWhy)
{
    for (const QChar c : strText) {
        const char16_t u = c.unicode();
        if (bUtf16) {
            // The low byte goes first: U+20AC becomes AC 20. A character beyond U+FFFF is two
            // QChars and so gives four bytes.
            pattern.bytes.push_back(std::uint8_t(u & 0xFF));
            pattern.bytes.push_back(std::uint8_t(u >> 8));
        } else {
            if (u >= 0x80) {
                Fail(pWhy, QStringLiteral("'%1' is not ASCII: search it as UTF-16").arg(c));
                return false;
            }
            pattern.bytes.push_back(std::uint8_t(u));
        }
    }
    // Each byte is exact, so upper and lower case differ and a "?" in text is an ordinary
    // character.
    pattern.mask.assign(pattern.bytes.size(), 0xFF);
    return true;
}

bool ParseValue(const QString& strValue, const QString& strType, SFindPattern& pattern, QString* pWhy)
{
    // The type is checked before the value, so a wrong type is reported even when the value is
    // blank.
    const std::optional<SValueType> type = ParseValueType(strType.trimmed());
    if (!type) {
        Fail(pWhy, QStringLiteral("'%1' is not a type (u8, i8, u16, i16, u32, i32; le appended for little-endian)")
                       .arg(strType));
        return false;
    }
    const QString strNumber = strValue.trimmed();
    if (strNumber.isEmpty())
        return true;  // empty: said by the caller
    std::uint8_t bytes[4] = {};
    if (!EncodeValue(*type, strNumber, bytes, pWhy))
        return false;
    // Only the type's own byte count is taken from the 4-byte buffer; the rest stays out of the
    // pattern.
    pattern.bytes.assign(bytes, bytes + type->nBytes);
    pattern.mask.assign(pattern.bytes.size(), 0xFF);
    return true;
}

} // namespace

bool ParseFindQuery(const SFindQuery& query, SFindPattern& pattern, QString* pWhy)
{
    SFindPattern parsed;
    bool bOk = false;
    switch (query.kind) {
    case EFindKind::Hex: bOk = ParseHex(query.strText, parsed, pWhy); break;
    case EFindKind::Text: bOk = ParseText(query.strText, query.bUtf16, parsed, pWhy); break;
    case EFindKind::Value: bOk = ParseValue(query.strText, query.strType, parsed, pWhy); break;
    }
    if (!bOk)
        return false;
    // Blank hex, empty text and a blank value all arrive here. The matcher's Previous reads a
    // first pattern byte and the worker refuses empty patterns, so none may get through.
    if (parsed.bytes.empty()) {
        Fail(pWhy, QStringLiteral("empty pattern"));
        return false;
    }
    pattern = std::move(parsed);
    return true;
}

QString PatternHex(const std::uint8_t* p, std::size_t n)
{
    QString str;
    // Three characters a byte is one more than needed, as the last byte has no blank after it: 3
    // bytes take 8 characters.
    str.reserve(qsizetype(n * 3));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            str += QLatin1Char(' ');
        str += QString::asprintf("%02X", p[i]);
    }
    return str;
}
