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
    input.strStart = args[0];
    std::uint32_t nStart = 0;
    if (const EStatusCode nStatus = CheckStart(input.op, input.strStart, nStart))
        return ctx.ReportStatus(nStatus);
    if (args.size() == 2) {
        input.mode = ERangeMode::FileLength;
        QFile file(strFileName);
        if (!file.open(QIODevice::ReadOnly))
            return ctx.ReportStatus(STATUS_FILE_ERROR);
        input.nFileLength = static_cast<std::uint64_t>(file.size());
    } else {
        SetRangeEnd(input, args[1]);
    }
    SRange range;
    if (const EStatusCode nStatus = CheckRange(input, range))
        return ctx.ReportStatus(nStatus);

    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, ECliWorker::Upload, strFileName, range.nStart, range.nEnd, bVerify);
}
