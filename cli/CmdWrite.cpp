// write ADDR VALUE [--16]: the drive write bar from the command line. Same checks, one
// write command, no access preamble.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/DriveWrite.h"

// Sorts the words, checks the operands, then connects, so a refused write never gets as far as the
// adapter.
int CmdWrite(CCliContext& ctx, const QStringList& args)
{
    const QString strSynopsis = QStringLiteral("write ADDR VALUE [--16]");
    // --16 may stand before, between or after the operands, and repeating it changes nothing. Any
    // other word that starts with "--" is a usage error, not an operand.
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

    SDriveWrite write;
    SRefusal refusal;
    // A true result means refused, with the reason in refusal; write is used only after a false
    // one.
    if (CheckDriveWrite(ctx.ResolveAddressArgument(operands[0]), operands[1], b16Bits, write, &refusal))
        return ctx.ReportRefusal(refusal);

    UsbControllerPtr pController = ctx.Connect();
    if (!pController)
        return ctx.ExitCode();
    const bool bWritten = ctx.RunOnAdapter(pController, [&](CUsbController& controller) {
        controller.WriteMemory(write.nAddress, write.nValue, write.nWidth);
    });
    // WriteMemory gives no result here, so success is what RunOnAdapter reports.
    return bWritten ? CLI_EXIT_OK : ctx.ExitCode();
}
