// download START (END|+LEN) FILE: the download dialog from the command line. Same checks,
// same worker; the output is opened before the drive is read. Ctrl+C stops after the command
// in hand; the whole chunks read go to FILE.partial and FILE keeps what it held.

#include "cli/CliContext.h"
#include "cli/CliWorkerRun.h"
#include "drive/DownloadTarget.h"
#include "drive/RangeRules.h"
#include "platform/StatusCodes.h"

int CmdDownload(CCliContext& ctx, const QStringList& args)
{
    if (args.size() != 3)
        return ctx.UsageError(QStringLiteral("download START (END|+LEN) FILE"));

    const std::optional<SRange> checked = ctx.CheckReadRange(args[0], args[1]);
    if (!checked)
        return ctx.ExitCode();
    const SRange range = *checked;

    // A folder, a missing folder or a file that cannot be created fails here, before the
    // adapter is even opened.
    auto pTarget = std::make_shared<CDownloadTarget>(args[2]);
    if (!pTarget->Open())
        return ctx.ReportStatus(STATUS_FILE_ERROR, 0, pTarget->ErrorText());

    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, ECliWorker::Download, args[2], range.nStart, range.nEnd, false, std::move(pTarget));
}
