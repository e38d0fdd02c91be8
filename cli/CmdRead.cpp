// read ADDR LEN: the whole 16-byte lines that hold the range, as the hex views show them.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/HexLineFormat.h"
#include "drive/LineRead.h"
#include "drive/RangeRules.h"

#include <vector>

int CmdRead(CCliContext& ctx, const QStringList& args)
{
    if (args.size() != 2)
        return ctx.UsageError(QStringLiteral("read ADDR LEN"));

    // The download's checks of a start and a length.
    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = ctx.ResolveAddressArgument(args[0]);
    input.mode = ERangeMode::Length;
    input.strLength = args[1];
    SRange range;
    SRefusal refusal;
    if (CheckRange(input, range, &refusal))
        return ctx.ReportRefusal(refusal);

    const SLineSpan span = WholeLines(range);
    std::vector<std::uint8_t> buffer(span.nCount, 0);

    UsbControllerPtr pController = ctx.Connect();
    if (!pController)
        return ctx.ExitCode();
    const bool bRead = ctx.RunOnAdapter(pController, [&](CUsbController& controller) {
        ReadWholeLines(controller, span, buffer.data());
    });
    if (!bRead)
        return ctx.ExitCode();

    for (std::uint32_t nOffset = 0; nOffset < span.nCount; nOffset += HEX_LINE_BYTES)
        ctx.Out() << FormatLine(span.nFirst + nOffset, buffer.data() + nOffset) << '\n';
    ctx.Out().flush();
    return CLI_EXIT_OK;
}
