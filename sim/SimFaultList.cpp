/*
 * Turns the text form of a fault list into fault and transfer number pairs. ParseSimFaults splits
 * the text at commas and hands each trimmed entry to ParseEntry, which looks up the kind and
 * checks the number. The first bad entry ends the parse with a message.
 */
#include "sim/SimFaultList.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

struct SKindName
{
    const char* pszName;
    ESimFault fault;
};

// Overlong reads stay a test's fault: the host accepts them, so they rehearse nothing.
constexpr SKindName s_kinds[] = {
    {"fail", ESimFault::Fail},
    {"timeout", ESimFault::Timeout},
    {"short-read", ESimFault::ShortRead},
    {"unplug", ESimFault::Unplug},
};

bool ParseEntry(const QString& strEntry, SSimFaultAt& at, QString& strError)
{
    // The first '@' divides the entry, so "fail@3@4" has the number part "3@4", which the digit
    // check refuses.
    const qsizetype nAt = strEntry.indexOf(QLatin1Char('@'));
    if (nAt < 0) {
        strError = QStringLiteral("\"%1\" is not KIND@N").arg(strEntry);
        return false;
    }
    const QString strKind = strEntry.left(nAt);
    // ASCII only: Unicode case folding would let look-alikes such as a long s through.
    const bool bAscii = std::all_of(strKind.begin(), strKind.end(), [](QChar c) { return c.unicode() < 0x80; });
    const auto it = std::find_if(std::begin(s_kinds), std::end(s_kinds), [&](const SKindName& k) {
        return bAscii && strKind.compare(QLatin1String(k.pszName), Qt::CaseInsensitive) == 0;
    });
    if (it == std::end(s_kinds)) {
        strError = QStringLiteral("unknown fault \"%1\" (fail, timeout, short-read or unplug)").arg(strKind);
        return false;
    }
    // Decimal digits only: toULongLong alone would take blanks, signs and "0x".
    const QString strNumber = strEntry.mid(nAt + 1);
    // all_of is true for an empty string, so "fail@" needs the test of its own.
    const bool bDigits = !strNumber.isEmpty()
        && std::all_of(strNumber.begin(), strNumber.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool bOk = false;
    const qulonglong nValue = bDigits ? strNumber.toULongLong(&bOk, 10) : 0;
    // bOk is false for a number beyond 64 bits; 4294967296 still converts and is stopped by the
    // range check.
    if (!bOk || nValue < 1 || nValue > std::numeric_limits<std::uint32_t>::max()) {
        strError = QStringLiteral("\"%1\": N must be a transfer number from 1 to 4294967295").arg(strEntry);
        return false;
    }
    at.fault = it->fault;
    at.nTransfer = static_cast<std::uint32_t>(nValue);
    return true;
}

} // namespace

bool ParseSimFaults(const QString& strFaults, std::vector<SSimFaultAt>& faults, QString& strError)
{
    faults.clear();
    strError.clear();
    // Needed before the split, which would turn blank text into one empty entry and so an error.
    if (strFaults.trimmed().isEmpty())
        return true;
    // Entries gather here, so an error in a later one leaves the caller's list empty.
    std::vector<SSimFaultAt> parsed;
    for (const QString& strPiece : strFaults.split(QLatin1Char(','))) {
        const QString strEntry = strPiece.trimmed();
        if (strEntry.isEmpty()) {
            strError = QStringLiteral("empty entry in \"%1\"").arg(strFaults);
            return false;
        }
        SSimFaultAt at;
        if (!ParseEntry(strEntry, at, strError))
            return false;
        const bool bTaken = std::any_of(parsed.begin(), parsed.end(),
                                        [&](const SSimFaultAt& f) { return f.nTransfer == at.nTransfer; });
        if (bTaken) {
            strError = QStringLiteral("two faults at transfer %1").arg(at.nTransfer);
            return false;
        }
        parsed.push_back(at);
    }
    faults = std::move(parsed);
    return true;
}
