// doctor: checks the set-up step by step, one line a check with the fix for what fails.
// Exit 0 when the adapter is usable, 1 (Usb error) otherwise.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/AdapterSetupProbe.h"
#include "platform/StatusCodes.h"
#include "usb/LibusbTransport.h"
#include "usb/UsbController.h"

int CmdDoctor(CCliContext& ctx, const QStringList& args)
{
    if (!args.isEmpty())
        return ctx.UsageError(QStringLiteral("doctor"));

    SUsbStackInfo stack;
    if (ctx.Transport().bSimulated) {
        stack.bInitialised = true;
        stack.strVersion = QStringLiteral("simulated adapter");
        stack.bHotplug = true;
        stack.bSimulated = true;
    } else {
        stack = ProbeLibusbStack();
    }
    CAdapterSetupProbe probe(ctx.Link().Transport(), stack);
    const std::vector<SSetupCheck> checks = RunSetupChecks(probe, AdapterVendorId(), AdapterProductId());
    for (const SSetupCheck& check : checks)
        ctx.Out() << FormatSetupCheck(check);
    ctx.Out().flush();
    return IsSetupUsable(checks) ? CLI_EXIT_OK : CliExitForStatus(STATUS_USB_ERROR);
}
