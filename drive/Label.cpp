/*
 * Decides whether a label is acceptable and how an address inside it is written. LabelProblem
 * tests the name, the length, the comment and then the memory range, and returns the reason for
 * the first failure as translated text. The order matters, because the range test subtracts 1 from
 * a length already known not to be 0.
 */
#include "drive/Label.h"

#include "drive/MemoryMap.h"
#include "drive/RangeRules.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

// Spelled out because QChar::isLetter would also accept letters outside ASCII.
bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

bool IsLabelName(const QString& strName)
{
    if (strName.isEmpty())
        return false;
    for (qsizetype i = 0; i < strName.size(); ++i) {
        const QChar c = strName[i];
        const bool bStartChar = IsAsciiLetter(c) || c == QLatin1Char('_');
        const bool bLaterChar = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        // Digits and dots count only from the second character on: "a.1" passes, "1a" and ".a" do
        // not.
        if (!bStartChar && !(i > 0 && bLaterChar))
            return false;
    }
    return true;
}

std::uint32_t DefaultLabelLength(const std::optional<SValueType>& type)
{
    return type ? std::uint32_t(type->nBytes) : 1u;
}

QString LabelProblem(const SLabel& label)
{
    if (!IsLabelName(label.strName)) {
        return Tr("\"%1\" is no label name: a letter or _, then letters, digits, _ or .")
            .arg(label.strName);
    }
    if (label.nLength == 0)
        return Tr("%1 has a length of 0: a label covers at least one byte").arg(label.strName);
    if (label.type && label.nLength < std::uint32_t(label.type->nBytes)) {
        return Tr("%1's length %2 is shorter than its type %3")
            .arg(label.strName, HexNumber(label.nLength), ValueTypeName(*label.type));
    }
    if (label.strComment.contains(QLatin1Char('\n')) || label.strComment.contains(QLatin1Char('\r')))
        return Tr("%1's comment holds a line break").arg(label.strName);
    const SMemoryWindow* pWindow = FindWindow(label.nAddress, EDriveOperation::Download);
    if (pWindow == nullptr) {
        return Tr("%1 at %2 lies in no memory window (%3)")
            .arg(label.strName, HexNumber(label.nAddress), AllowedWindows(EDriveOperation::Download));
    }
    // Compared as lengths, so that an address near 4 GiB cannot wrap.
    if (label.nLength - 1 > pWindow->nLast - label.nAddress) {
        // With 0xFFF0+0x20 in a window ending at 0xFFFF, 0x1F exceeds the 0x0F bytes left after
        // the first, so it is refused; a length of 0x10 just fits.
        return Tr("%1 at %2+%3 runs past its window's end at %4")
            .arg(label.strName, HexNumber(label.nAddress), HexNumber(label.nLength), HexNumber(pWindow->nLast));
    }
    return QString();
}

// Expects an address at or after the label's start: the difference is unsigned and would wrap for
// an earlier one. CLabelSet::NameAt passes an address the label holds.
QString LabelNameWithOffset(const SLabel& label, std::uint32_t nAddress)
{
    if (nAddress == label.nAddress)
        return label.strName;
    return label.strName + QLatin1Char('+') + HexNumber(nAddress - label.nAddress);
}
