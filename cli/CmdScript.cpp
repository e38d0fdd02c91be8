// script FILE: runs a write script as the main frame does, line by line, stopping at the
// first bad line or failure.

#include "cli/CliContext.h"
#include "cli/CliWorkerRun.h"

int CmdScript(CCliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.UsageError(QStringLiteral("script FILE"));
    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, ECliWorker::Script, args[0]);
}
