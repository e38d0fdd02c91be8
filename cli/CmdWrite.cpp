// write ADDR VALUE [--16]: the drive write bar from the command line. Same checks, one
// write command, no access preamble.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/NumberParse.h"
#include "drive/RangeRules.h"
#include "usb/UsbException.h"

int CmdWrite(CCliContext& ctx, const QStringList& args)
{
    const QString strSynopsis = QStringLiteral("write ADDR VALUE [--16]");
    bool b16Bits = false;
    QStringList operands;
    for (const QString& strArg : args) {
        if (strArg == QLatin1String("--16"))
            b16Bits = true;
        else if (strArg.startsWith(QLatin1String("--")))
            return ctx.UsageError(strSynopsis);
        else
            operands << strArg;
    }
    if (operands.size() != 2)
        return ctx.UsageError(strSynopsis);

    std::uint32_t nAddress = 0;
    if (const unsigned nStatus = CheckWriteAddress(operands[0], nAddress))
        return ctx.ReportStatus(nStatus);
    std::uint32_t nData = 0;
    if (!ParseNumber(operands[1], nData))
        return ctx.ReportStatus(STATUS_INVALID_DATA);

    // 16 bits go out with their two bytes exchanged; higher bits are dropped.
    const unsigned nValue = b16Bits ? ((nData & 0xFF) << 8) | ((nData >> 8) & 0xFF) : nData & 0xFF;
    const unsigned nWidth = b16Bits ? 2 : 1;

    UsbControllerPtr pController = ctx.Connect();
    if (!pController)
        return ctx.ExitCode();
    try {
        pController->WriteMemory(nAddress, nValue, nWidth);
    } catch (const CUsbException&) {
        return ctx.FailUsb(pController.get());
    }
    return CLI_EXIT_OK;
}
