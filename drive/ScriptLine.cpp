#include "drive/ScriptLine.h"

#include "drive/MemoryMap.h"
#include "platform/NumberParse.h"
#include "platform/StatusCodes.h"

QString UpperCaseScriptLine(const QByteArray& line)
{
    // Latin-1 keeps one character per byte, so nothing outside ASCII can turn into a digit.
    QString s = QString::fromLatin1(line);
    for (QChar& c : s) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return s;
}

EScriptSeparator SplitScriptLine(const QString& strUpper, QString& strAddress, QString& strData)
{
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
    strData = strUpper.mid(n + 1);
    return EScriptSeparator::Blank;
}

EStatusCode ParseScriptLine(const QByteArray& line, SScriptWrite& write)
{
    QString strAddress;
    QString strData;
    const EScriptSeparator separator = SplitScriptLine(UpperCaseScriptLine(line), strAddress, strData);

    std::uint32_t nAddress = 0;
    int nAddressWidth = 0;
    if (!ParseScriptNumber(strAddress, nAddress, nAddressWidth)
        || FindWindow(nAddress, EDriveOperation::Script) == nullptr || separator == EScriptSeparator::Other)
        return STATUS_INVALID_ADDRESS;
    if (separator == EScriptSeparator::None)
        return STATUS_INVALID_DATA;

    std::uint32_t nValue = 0;
    int nWidth = 0;
    if (!ParseScriptNumber(strData, nValue, nWidth) || (nWidth != 1 && nWidth != 2))
        return STATUS_INVALID_DATA;
    if (!WriteFitsWindow(nAddress, static_cast<unsigned>(nWidth)))
        return STATUS_INVALID_ADDRESS;

    write.nAddress = nAddress;
    write.nWidth = static_cast<unsigned>(nWidth);
    write.nValue = WriteMemoryValue(nValue, write.nWidth);
    return STATUS_OK;
}
