// download START (END|+LEN) FILE: the download dialog from the command line. Same checks,
// same worker; Ctrl+C stops after the command in hand and saves the whole chunks read.

#include "cli/CliContext.h"
#include "cli/CliWorkerRun.h"
#include "drive/RangeRules.h"

int CmdDownload(CCliContext& ctx, const QStringList& args)
{
    if (args.size() != 3)
        return ctx.UsageError(QStringLiteral("download START (END|+LEN) FILE"));

    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = args[0];
    SetRangeEnd(input, args[1]);
    SRange range;
    if (const EStatusCode nStatus = CheckRange(input, range))
        return ctx.ReportStatus(nStatus);

    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, ECliWorker::Download, args[2], range.nStart, range.nEnd);
}
