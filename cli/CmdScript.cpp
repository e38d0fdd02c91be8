// script FILE: runs a write script as the main frame does: the whole file is checked first,
// so a bad line writes nothing; a failure during the writing stops after the lines before it.

#include "cli/CliContext.h"
#include "cli/CliWorkerRun.h"

int CmdScript(CCliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.UsageError(QStringLiteral("script FILE"));
    ConnectQuietly(ctx);
    return RunDriveWorker(ctx, ECliWorker::Script, args[0]);
}
