// verify START FILE [--all]: compares the drive range from START, as long as the file, with
// the file. The download's checks and read; exit 10 when they differ. --all lists every
// differing run instead of the first bytes that differ.

#include "cli/CliContext.h"
#include "cli/CliWorkerRun.h"
#include "drive/RangeRules.h"

#include <QFile>

int CmdVerify(CCliContext& ctx, const QStringList& allArgs)
{
    QStringList args = allArgs;
    const bool bAll = args.removeAll(QStringLiteral("--all")) > 0;
    if (args.size() != 2)
        return ctx.UsageError(QStringLiteral("verify START FILE [--all]"));

    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = ctx.ResolveAddressArgument(args[0]);
    std::uint32_t nStart = 0;
    SRefusal refusal;
    if (CheckStart(input.op, input.strStart, nStart, &refusal))
        return ctx.ReportRefusal(refusal);
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        return ctx.ReportRefusal(FileOpenRefusal(file));
    // The file's length is the download's "Length": an empty file is a length of 0 (154),
    // and a length past 32 bits is refused as well, not cut to its low bits.
    const qint64 nSize = file.size();
    file.close();
    input.mode = ERangeMode::Length;
    input.strLength = nSize > 0xFFFFFFFFll ? QStringLiteral("0") : QString::number(nSize);
    SRange range;
    if (CheckRange(input, range, &refusal))
        return ctx.ReportRefusal(refusal);

    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, bAll ? ECliWorker::VerifyRuns : ECliWorker::Verify, args[1], range.nStart, range.nEnd);
}
