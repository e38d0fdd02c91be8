#include "platform/NumberParse.h"

#include <cstring>

namespace {

bool AllOf(const QString& s, const char* pszSet)
{
    for (QChar c : s) {
        if (c.unicode() == 0 || c.unicode() > 0x7F || std::strchr(pszSet, static_cast<char>(c.unicode())) == nullptr)
            return false;
    }
    return true;
}

// Upper case for ASCII letters only: Unicode's tables would turn a ligature such as U+FB00
// into "FF" and so make digits of text that is not a number.
QString AsciiUpper(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return out;
}

// strtoul semantics: any number of digits, saturating at 0xFFFFFFFF.
std::uint32_t Convert(const QString& digits, unsigned nBase)
{
    std::uint64_t v = 0;
    for (QChar c : digits) {
        const char ch = static_cast<char>(c.unicode());
        const unsigned d = (ch >= '0' && ch <= '9') ? unsigned(ch - '0') : unsigned(ch - 'A' + 10);
        v = v * nBase + d;
        if (v > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(v);
}

// Splits the upper-cased text into its digits and base; false when it is no number.
bool Split(const QString& upper, QString& digits, unsigned& nBase)
{
    if (upper.startsWith(QLatin1String("0X"))) {
        digits = upper.mid(2);
        nBase = 16;
        return !digits.isEmpty() && AllOf(digits, "0123456789ABCDEF");
    }
    digits = upper;
    nBase = 10;
    return !digits.isEmpty() && AllOf(digits, "0123456789");
}

} // namespace

bool ParseNumber(const QString& strText, std::uint32_t& nValue)
{
    QString digits;
    unsigned nBase = 0;
    if (!Split(AsciiUpper(strText), digits, nBase))
        return false;
    nValue = Convert(digits, nBase);
    return true;
}

bool ParseScriptNumber(QString& strText, std::uint32_t& nValue, int& nWidth)
{
    strText = AsciiUpper(strText);
    QString digits;
    unsigned nBase = 0;
    if (!Split(strText, digits, nBase))
        return false;
    nValue = Convert(digits, nBase);
    if (nBase == 16) {
        // Width from the digits typed; saturate the count so a huge text cannot overflow int.
        const qsizetype n = digits.size();
        nWidth = n > 0x7FFFFFF0 ? 0x3FFFFFF8 : static_cast<int>((n + 1) / 2);
    } else {
        nWidth = nValue < 0x100 ? 1 : nValue < 0x10000 ? 2 : nValue < 0x1000000 ? 3 : 4;
    }
    return true;
}
