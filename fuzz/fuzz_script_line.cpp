// One write-script line: the splitter and the script number syntax.
// Properties: an accepted line is exactly "address blank value"; it writes 1 or 2 bytes that
// all lie inside one RAM window, with the address and value the line says; the parts the
// splitter returns are pieces of the line; ParseScriptNumber agrees with ParseNumber.

#include "drive/MemoryMap.h"
#include "platform/ByteOrder.h"
#include "platform/NumberParse.h"
#include "drive/ScriptLine.h"
#include "platform/StatusCodes.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString upper = UpperCaseScriptLine(line);
    QString strAddress, strData;
    const EScriptSeparator separator = SplitScriptLine(upper, strAddress, strData);
    if (!upper.startsWith(strAddress))
        std::abort();
    if (separator == EScriptSeparator::Blank ? upper != strAddress + QLatin1Char(' ') + strData : !strData.isEmpty())
        std::abort();
    if ((separator == EScriptSeparator::None) != (strAddress.size() == upper.size()))
        std::abort();

    QString probe = strData;
    std::uint32_t nValue = 0, nPlain = 0;
    int nWidth = 0;
    const bool bScript = ParseScriptNumber(probe, nValue, nWidth);
    if (bScript != ParseNumber(strData, nPlain) || (bScript && nValue != nPlain))
        std::abort();
    if (bScript && (nWidth < 1 || nWidth > 0x3FFFFFF8))
        std::abort();

    SScriptWrite write;
    const EStatusCode status = ParseScriptLine(line, write);
    if (status == STATUS_OK) {
        if (separator != EScriptSeparator::Blank || (write.nWidth != 1 && write.nWidth != 2))
            std::abort();
        const SMemoryWindow* pWindow = FindWindow(write.nAddress, EDriveOperation::Script);
        if (pWindow == nullptr || FindWindow(write.nAddress + write.nWidth - 1, EDriveOperation::Script) != pWindow)
            std::abort();
        std::uint32_t nAddress = 0;
        if (!ParseNumber(strAddress, nAddress) || nAddress != write.nAddress)
            std::abort();
        // Undo the byte exchange of a 16-bit value: the line's own number must come back.
        const std::uint32_t nWritten = write.nWidth == 1 ? write.nValue : ExchangeBytes16(write.nValue);
        if (write.nValue >> (8 * write.nWidth) != 0 || !bScript || nWritten != nValue)
            std::abort();
    } else if (status != STATUS_INVALID_ADDRESS && status != STATUS_INVALID_DATA) {
        std::abort();
    }
    return 0;
}
