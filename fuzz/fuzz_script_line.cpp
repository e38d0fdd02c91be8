// One write-script line: the splitter and the script number syntax.
// Properties: an accepted line writes 1 or 2 bytes at a start address inside a RAM window,
// with a value that fits its width; the parts the splitter returns are pieces of the line;
// ParseScriptNumber agrees with ParseNumber on the value.

#include "drive/MemoryMap.h"
#include "drive/NumberParse.h"
#include "drive/ScriptLine.h"
#include "drive/StatusCodes.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString upper = UpperCaseScriptLine(line);
    QString strAddress, strData;
    SplitScriptLine(upper, strAddress, strData);
    if (!upper.startsWith(strAddress) || !upper.endsWith(strData))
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
    const unsigned status = ParseScriptLine(line, write);
    if (status == STATUS_OK) {
        if (write.nWidth != 1 && write.nWidth != 2)
            std::abort();
        if (FindWindow(write.nAddress, EDriveOperation::Script) == nullptr)
            std::abort();
        if (write.nValue >> (8 * write.nWidth) != 0)
            std::abort();
    } else if (status != STATUS_INVALID_ADDRESS && status != STATUS_INVALID_DATA) {
        std::abort();
    }
    return 0;
}
