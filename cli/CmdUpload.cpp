// upload START [END|+LEN] FILE [--verify]: the upload dialog from the command line. Without
// END or +LEN the file's length decides the end ("File length"). Ctrl+C stops after the
// command in hand. --verify reads the range back after a whole upload, as verify does.

#include "cli/CliContext.h"
#include "cli/CliWorkerRun.h"
#include "drive/RangeRules.h"

#include <QFile>

int CmdUpload(CCliContext& ctx, const QStringList& allArgs)
{
    QStringList args = allArgs;
    const bool bVerify = args.removeAll(QStringLiteral("--verify")) > 0;
    if (args.size() != 2 && args.size() != 3)
        return ctx.UsageError(QStringLiteral("upload START [END|+LEN] FILE [--verify]"));
    const QString strFileName = args.last();

    SRangeInput input;
    input.op = EDriveOperation::Upload;
    input.strStart = ctx.ResolveAddressArgument(args[0]);
    std::uint32_t nStart = 0;
    SRefusal refusal;
    if (CheckStart(input.op, input.strStart, nStart, &refusal))
        return ctx.ReportRefusal(refusal);
    if (args.size() == 2) {
        input.mode = ERangeMode::FileLength;
        QFile file(strFileName);
        if (!file.open(QIODevice::ReadOnly))
            return ctx.ReportRefusal(FileOpenRefusal(file));
        input.nFileLength = static_cast<std::uint64_t>(file.size());
    } else {
        SetRangeEnd(input, ctx.ResolveAddressArgument(args[1]));
    }
    SRange range;
    if (CheckRange(input, range, &refusal))
        return ctx.ReportRefusal(refusal);

    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, ECliWorker::Upload, strFileName, range.nStart, range.nEnd, bVerify);
}
