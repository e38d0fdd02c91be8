// devices: the USB devices present, the adapter marked. An adapter that cannot be opened for
// lack of permission is named as such, with the way to grant it.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "platform/StatusCodes.h"
#include "usb/UsbController.h"
#include "usb/UsbTransport.h"

namespace {

// The width is a minimum: Hex(0x4d8, 4) gives "04d8", while a number with more digits than nDigits
// comes out whole.
QString Hex(unsigned n, int nDigits)
{
    return QStringLiteral("%1").arg(n, nDigits, 16, QLatin1Char('0'));
}

} // namespace

// One pass over the list prints each device and sets two flags, which then pick the advice and the
// exit code. The code tells presence, not usability: an adapter that is busy or lacks permission
// still gives CLI_EXIT_OK.
int CmdDevices(CCliContext& ctx, const QStringList& args)
{
    if (!args.isEmpty())
        return ctx.UsageError(QStringLiteral("devices"));

    const std::vector<SUsbDeviceInfo> devices = ctx.Link().Transport()->ListDevices();
    bool bAdapterSeen = false;
    bool bPermissionMissing = false;
    for (const SUsbDeviceInfo& dev : devices) {
        // Bus 1, device 4 prints as "Bus 001 Device 004". The description goes in with the last
        // arg call, so a "%1" inside it is not taken for a placeholder.
        QString strLine = QStringLiteral("Bus %1 Device %2: ID %3:%4 %5")
                              .arg(dev.nBus, 3, 10, QLatin1Char('0'))
                              .arg(dev.nAddress, 3, 10, QLatin1Char('0'))
                              .arg(Hex(dev.nVendorId, 4), Hex(dev.nProductId, 4),
                                   QString::fromStdString(dev.strDescription));
        // Several adapters may match; each gets its own mark, and the flags stay set once any of
        // them sets them.
        if (dev.nVendorId == AdapterVendorId() && dev.nProductId == AdapterProductId()) {
            bAdapterSeen = true;
            if (dev.openStatus == USB_STATUS_ACCESS) {
                bPermissionMissing = true;
                strLine += QStringLiteral("  [adapter: no permission to open]");
            } else if (dev.openStatus == USB_STATUS_BUSY) {
                strLine += QStringLiteral("  [adapter: in use by another program]");
            } else if (dev.openStatus != USB_STATUS_SUCCESS) {
                strLine += QStringLiteral("  [adapter: cannot be opened, status %1]").arg(Hex(dev.openStatus, 8));
            } else {
                strLine += QStringLiteral("  [adapter]");
            }
        }
        ctx.Out() << strLine << '\n';
    }
    // Flushed before anything goes to stderr, so that on a shared terminal the list stands above
    // the advice.
    ctx.Out().flush();

    // One adapter without permission is enough for this advice, even if another one opened.
    if (bPermissionMissing) {
        ctx.Err() << "The adapter cannot be opened for lack of permission. Install the udev rule\n"
                  << "(made by the build in build/res/, or installed by cmake --install):\n"
                  << "  sudo cp build/res/70-palomir-adapter.rules /etc/udev/rules.d/\n"
                  << "  sudo udevadm control --reload-rules\n"
                  << "then plug the adapter in again." << Qt::endl;
    } else if (!bAdapterSeen) {
        // A script that asks whether the adapter is there gets its answer from the exit code.
        ctx.Err() << QStringLiteral("no adapter found (ID %1:%2)").arg(Hex(AdapterVendorId(), 4), Hex(AdapterProductId(), 4))
                  << Qt::endl;
        return CliExitForStatus(STATUS_USB_ERROR);
    }
    return CLI_EXIT_OK;
}
