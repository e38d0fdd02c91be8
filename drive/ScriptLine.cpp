/*
 * Turns one script line into a write. The line is upper-cased, split at the first character that
 * cannot belong to an address, and its two parts are parsed and checked. The first check that
 * fails decides the status and the reason, and write is filled only once all have passed.
 */
#include "drive/ScriptLine.h"

#include "drive/MemoryMap.h"
#include "platform/NumberParse.h"
#include "platform/StatusCodes.h"
#include "drive/DriveWrite.h"
#include "drive/RangeRules.h"

#include <QCoreApplication>

QString UpperCaseScriptLine(const QByteArray& line)
{
    // Latin-1 keeps one character per byte, so nothing outside ASCII can turn into a digit.
    QString s = QString::fromLatin1(line);
    // QString::toUpper would also change letters beyond ASCII, such as é.
    for (QChar& c : s) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return s;
}

EScriptSeparator SplitScriptLine(const QString& strUpper, QString& strAddress, QString& strData)
{
    // X is in the set so that a 0X prefix stays with its digits. A run such as "XX" passes here
    // too and is left to the number parser.
    static const QLatin1String s_addressChars("X0123456789ABCDEF");
    qsizetype n = 0;
    while (n < strUpper.size() && s_addressChars.contains(strUpper.at(n)))
        ++n;
    strAddress = strUpper.left(n);
    strData.clear();
    if (n == strUpper.size())
        return EScriptSeparator::None;
    if (strUpper.at(n) != QLatin1Char(' '))
        return EScriptSeparator::Other;
    // Only one blank is dropped: "10  5" leaves " 5" as the data, its second blank included.
    strData = strUpper.mid(n + 1);
    return EScriptSeparator::Blank;
}

EStatusCode ParseScriptLine(const QByteArray& line, SScriptWrite& write, SRefusal* pRefusal)
{
    auto tr = [](const char* pszText) { return QCoreApplication::translate("Reasons", pszText); };
    const QString strAddressField = tr("Address");
    const QString strValueField = tr("Value");
    auto address = [&](const QString& strReason) {
        return Refuse(pRefusal, STATUS_INVALID_ADDRESS, ERefusalField::Address, strReason);
    };
    auto value = [&](const QString& strReason) {
        return Refuse(pRefusal, STATUS_INVALID_DATA, ERefusalField::Value, strReason);
    };

    QString strAddress;
    QString strData;
    const EScriptSeparator separator = SplitScriptLine(UpperCaseScriptLine(line), strAddress, strData);

    std::uint32_t nAddress = 0;
    int nAddressWidth = 0;
    // As typed, but for the case of the prefix that the line's upper-casing changed.
    auto shown = [](QString strText) { return strText.replace(QLatin1String("0X"), QLatin1String("0x")); };
    const QString strTyped = shown(strAddress);
    // An indented line ends here as well, since a leading blank stops the address run at length 0.
    if (strTyped.isEmpty())
        return address(tr("The line must start with the address"));
    if (!ParseScriptNumber(strAddress, nAddress, nAddressWidth))
        return address(NotANumberReason(strAddressField, strTyped));
    if (FindWindow(nAddress, EDriveOperation::Script) == nullptr)
        return address(tr("%1 must lie in %2").arg(strAddressField, AllowedWindows(EDriveOperation::Script)));
    // The separator was found by the split but is judged only now, so a line with both a bad
    // address and a bad separator is refused for the address.
    if (separator == EScriptSeparator::Other)
        return address(tr("%1 must be followed by one blank and the value").arg(strAddressField));
    if (separator == EScriptSeparator::None)
        return value(tr("%1 is missing after the address").arg(strValueField));

    std::uint32_t nValue = 0;
    int nWidth = 0;
    const QString strValueTyped = shown(strData);
    if (!ParseScriptNumber(strData, nValue, nWidth))
        return value(NotANumberReason(strValueField, strValueTyped));
    // The width is in bytes: 1 for 8 bits, 2 for 16.
    if (nWidth != 1 && nWidth != 2)
        return value(tr("%1 %2 is neither 8 nor 16 bits wide").arg(strValueField, strValueTyped));
    // FindWindow saw the first byte only. This check needs the value's width, so it comes last,
    // yet it blames the address: a 16-bit write at a window's last byte fails here.
    if (!WriteFitsWindow(nAddress, static_cast<unsigned>(nWidth)))
        return address(tr("A 16-bit write at %1 runs past the window's end").arg(HexNumber(nAddress)));

    write.nAddress = nAddress;
    write.nWidth = static_cast<unsigned>(nWidth);
    write.nValue = WriteMemoryValue(nValue, write.nWidth);
    return STATUS_OK;
}
