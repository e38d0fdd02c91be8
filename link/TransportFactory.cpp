/*
 * Turns environment settings into options, options into a ready transport, and at the end writes
 * the simulated memory back to its folder. Bad settings do not stop the reading: each leaves its
 * default in place and an error text in the options for the caller to act on. The setup that
 * CreateTransport returns carries the state the later calls need: the hotplug monitor and the save
 * both reach the simulated bus through it, not through the transport, which may be wrapped for
 * tracing.
 */
#include "link/TransportFactory.h"

#include "platform/Logging.h"
#include "sim/SimBus.h"
#include "sim/SimFaultList.h"
#include "sim/SimHotplugMonitor.h"
#include "sim/SimLiveDrive.h"
#include "usb/LibusbHotplugMonitor.h"
#include "usb/LibusbTransport.h"
#include "usb/TraceTransport.h"
#include "usb/UsbController.h"

#include <QDir>
#include <QtGlobal>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Compares the whole string without regard to case, so "OFF" matches "off" but "offline" does not.
bool IsOneOf(const QString& strValue, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* psz) {
        return strValue.compare(QLatin1String(psz), Qt::CaseInsensitive) == 0;
    });
}

// Null when the setup holds no bus or one of another type, so a caller that uses the result must
// allow for that.
std::shared_ptr<CSimBus> SimBusOf(const STransportSetup& setup)
{
    return std::dynamic_pointer_cast<CSimBus>(setup.pSimBus);
}

} // namespace

STransportOptions TransportOptionsFromEnvironment()
{
    STransportOptions options;
    const QString strSim = qEnvironmentVariable("PALOMIR_SIMULATOR");
    // Three outcomes: "off" or an unset variable keeps the real adapter, "1" simulates without a
    // folder, and other text such as "mem" simulates with that text as the memory folder.
    if (!strSim.isEmpty() && !IsOneOf(strSim, {"0", "no", "false", "off"})) {
        options.bSimulate = true;
        if (!IsOneOf(strSim, {"1", "yes", "true", "on"}))
            options.strSimDir = strSim;
    }
    options.strTracePath = qEnvironmentVariable("PALOMIR_TRACE");
    QString strError;
    if (!SetSimFaultsOption(options, qEnvironmentVariable("PALOMIR_SIM_FAULTS"), strError))
        options.strSimFaultsError = QStringLiteral("PALOMIR_SIM_FAULTS: ") + strError;
    options.bSimLive = CSimLiveDrive::IsOnValue(qEnvironmentVariable("PALOMIR_SIM_LIVE"));
    const QString strLink = qEnvironmentVariable("PALOMIR_SIM_LINK").trimmed();
    if (IsOneOf(strLink, {"fullspeed"}))
        options.bSimFullSpeed = true;
    else if (!strLink.isEmpty())
        options.strSimLinkError = QStringLiteral("PALOMIR_SIM_LINK: unknown link model \"%1\" (known: fullspeed)").arg(strLink);
    const QString strQueue = qEnvironmentVariable("PALOMIR_USB_QUEUE").trimmed();
    if (!strQueue.isEmpty()) {
        bool bOk = false;
        const uint nDepth = strQueue.toUInt(&bOk, 10);
        // Base 10 makes "0x4" fail the conversion, and "0" converts but falls below the range;
        // both leave the default depth and set the error.
        if (bOk && nDepth >= 1 && nDepth <= USB_QUEUE_DEPTH_MAX)
            options.nQueueDepth = nDepth;
        else
            options.strQueueError = QStringLiteral("PALOMIR_USB_QUEUE: \"%1\" is not a queue depth from 1 to %2")
                                        .arg(strQueue)
                                        .arg(USB_QUEUE_DEPTH_MAX);
    }
    return options;
}

// Parses only to check the text; the faults found here are dropped and CreateTransport parses the
// kept text again. A refusal leaves the earlier spec as it was, while an accepted one also clears
// an earlier error, so a later good value replaces a bad one from the environment.
bool SetSimFaultsOption(STransportOptions& options, const QString& strSpec, QString& strError)
{
    std::vector<SSimFaultAt> faults;
    if (!ParseSimFaults(strSpec, faults, strError))
        return false;
    options.strSimFaults = strSpec;
    options.strSimFaultsError.clear();
    return true;
}

STransportSetup CreateTransport(const STransportOptions& options)
{
    STransportSetup setup;
    std::shared_ptr<IUsbTransport> pTransport;
    if (options.bSimulate) {
        auto pAdapter = std::make_shared<CSimAdapter>();
        setup.bSimulated = true;
        if (!options.strSimDir.isEmpty()) {
            // A folder that does not exist yet is made now, so the save on exit has a place.
            // A memory file that cannot be used keeps its built-in contents and is never
            // saved over.
            if (!QDir().mkpath(options.strSimDir)) {
                setup.simProblems << QStringLiteral("the simulator folder %1 cannot be made")
                                         .arg(QDir::toNativeSeparators(options.strSimDir));
            } else {
                setup.simProblems << pAdapter->LoadFromFolder(options.strSimDir);
                // Set only once the folder exists, since SaveSimulatorState takes an empty folder
                // name to mean there is nothing to save.
                setup.strSimDir = options.strSimDir;
                qCDebug(lcSim, "memory loaded from %s", qUtf8Printable(options.strSimDir));
            }
        }
        if (options.bSimLive)
            pAdapter->SetLiveDrive(std::make_shared<CSimLiveDrive>());
        auto pBus = std::make_shared<CSimBus>();
        pBus->AddAdapter(pAdapter);
        // Nothing has crossed the bus yet, so the numbers count from the link's first transfer.
        // The text was checked when it was taken; one set afterwards that does not parse arms
        // nothing.
        std::vector<SSimFaultAt> faults;
        QString strError;
        ParseSimFaults(options.strSimFaults, faults, strError);
        for (const SSimFaultAt& at : faults)
            pBus->ArmFault(at.fault, at.nTransfer);
        if (options.bSimFullSpeed)
            pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>());
        // Keeps the bus itself, because the trace wrapper below may take its place as the
        // transport and the cast in SimBusOf would not find it there.
        setup.pSimBus = pBus;
        pTransport = pBus;
    } else {
        pTransport = std::make_shared<CLibusbTransport>();
    }
    qCDebug(lcLink, "back end: %s", setup.bSimulated ? "simulated adapter" : "libusb");
    if (!options.strTracePath.isEmpty()) {
        auto pTrace = std::make_shared<CTraceTransport>(pTransport, options.strTracePath);
        if (!pTrace->IsTracing()) {
            // The GUI runs on untraced after this note; the CLI refuses to run.
            setup.bTraceFailed = true;
            qWarning("Cannot open the trace file %s", qUtf8Printable(options.strTracePath));
        }
        pTransport = pTrace;
    }
    setup.pTransport = std::move(pTransport);
    // Options can be filled in without the environment's range check, so the depth is limited
    // again here.
    setup.nQueueDepth = ClampUsbQueueDepth(options.nQueueDepth);
    return setup;
}

std::unique_ptr<IHotplugMonitor> CreateHotplugMonitor(const STransportSetup& setup)
{
    if (setup.bSimulated)
        return std::make_unique<CSimHotplugMonitor>(SimBusOf(setup));
    return std::make_unique<CLibusbHotplugMonitor>(AdapterVendorId(), AdapterProductId());
}

bool SaveSimulatorState(const STransportSetup& setup, QStringList* pProblems)
{
    const std::shared_ptr<CSimBus> pBus = SimBusOf(setup);
    if (!setup.bSimulated || setup.strSimDir.isEmpty() || !pBus)
        return true;
    const std::shared_ptr<CSimAdapter> pAdapter = pBus->Adapter();
    QStringList problems;
    // A bus without an adapter counts as saved, with no problems listed.
    const bool bSaved = pAdapter == nullptr || pAdapter->SaveToFolder(setup.strSimDir, problems);
    if (pProblems != nullptr)
        *pProblems << problems;
    qCDebug(lcSim, "memory %s %s", bSaved ? "saved to" : "could not be saved to", qUtf8Printable(setup.strSimDir));
    return bSaved;
}
