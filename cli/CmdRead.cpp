// read ADDR LEN: the whole 16-byte lines that hold the range, as the hex views show them.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/AccessPreamble.h"
#include "drive/HexLineFormat.h"
#include "drive/RangeRules.h"
#include "usb/CommandSequence.h"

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

    // Windows end on a line boundary, so the widened range stays inside the start's window.
    const std::uint32_t nFirst = range.nStart & ~std::uint32_t(HEX_LINE_BYTES - 1);
    const std::uint32_t nLast = range.nEnd | std::uint32_t(HEX_LINE_BYTES - 1);
    const std::uint32_t nCount = nLast - nFirst + 1;
    std::vector<std::uint8_t> buffer(nCount, 0);

    UsbControllerPtr pController = ctx.Connect();
    if (!pController)
        return ctx.ExitCode();
    // The preamble and the read as one sequence, so nothing comes between them.
    const bool bRead = ctx.RunOnAdapter(pController, [&](CUsbController& controller) {
        CCommandSequence sequence;
        AddAccessPreamble(sequence);
        sequence.Read(nFirst, buffer.data(), nCount);
        controller.RunSequence(sequence);
    });
    if (!bRead)
        return ctx.ExitCode();

    for (std::uint32_t nOffset = 0; nOffset < nCount; nOffset += HEX_LINE_BYTES)
        ctx.Out() << FormatLine(nFirst + nOffset, buffer.data() + nOffset) << '\n';
    ctx.Out().flush();
    return CLI_EXIT_OK;
}
