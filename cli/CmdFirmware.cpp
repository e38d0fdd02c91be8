// firmware (flash|ram) FILE, execute, reset: the firmware dialog's three buttons. The file is
// checked before the adapter is reached (an empty one is refused), and each command that
// reaches it leaves the link closed, as the dialog does.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "usb/FirmwareLoader.h"

namespace {

int Finish(CCliContext& ctx, EStatusCode nStatus)
{
    if (nStatus == STATUS_OK)
        ctx.Note(QStringLiteral("the adapter is disconnected now"));
    return nStatus == STATUS_OK ? CLI_EXIT_OK : ctx.ExitCode();
}

int RunAdapterCommand(CCliContext& ctx, const QStringList& args, const char* pszName, EStatusCode (*pfnRun)(const CSharedController&, ILinkReporter*))
{
    if (!args.isEmpty())
        return ctx.UsageError(QLatin1String(pszName));
    if (!ctx.Connect())
        return ctx.ExitCode();
    return Finish(ctx, pfnRun(*ctx.Link().Controllers(), &ctx));
}

} // namespace

int CmdFirmware(CCliContext& ctx, const QStringList& args)
{
    const QString strSynopsis = QStringLiteral("firmware (flash|ram) FILE");
    if (args.size() != 2 || (args[0] != QLatin1String("flash") && args[0] != QLatin1String("ram")))
        return ctx.UsageError(strSynopsis);
    const EFirmwareTarget target = args[0] == QLatin1String("flash") ? EFirmwareTarget::Flash : EFirmwareTarget::Ram;

    // No question here: the command line names the file and the target itself.
    SFirmwareImage image;
    SRefusal refusal;
    if (ReadFirmwareFile(args[1], target, image, &refusal) != STATUS_OK)
        return ctx.ReportRefusal(refusal);
    if (!ctx.Connect())
        return ctx.ExitCode();
    return Finish(ctx, SendFirmwareImage(image, target, *ctx.Link().Controllers(), &ctx));
}

int CmdExecute(CCliContext& ctx, const QStringList& args)
{
    return RunAdapterCommand(ctx, args, "execute", &ExecuteAdapterFirmware);
}

int CmdReset(CCliContext& ctx, const QStringList& args)
{
    return RunAdapterCommand(ctx, args, "reset", &ResetAdapter);
}
