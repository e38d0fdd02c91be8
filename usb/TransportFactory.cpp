#include "usb/TransportFactory.h"

#include "sim/SimBus.h"
#include "sim/SimHotplugMonitor.h"
#include "sim/SimLiveDrive.h"
#include "usb/LibusbHotplugMonitor.h"
#include "usb/LibusbTransport.h"
#include "usb/TraceTransport.h"
#include "usb/UsbController.h"

#include <QDir>
#include <QtGlobal>

STransportOptions TransportOptionsFromEnvironment()
{
    STransportOptions options;
    const QString strSim = qEnvironmentVariable("PALOMIR_SIMULATOR");
    if (!strSim.isEmpty()) {
        options.bSimulate = true;
        if (strSim != QLatin1String("1"))
            options.strSimDir = strSim;
    }
    options.strTracePath = qEnvironmentVariable("PALOMIR_TRACE");
    options.bSimLive = CSimLiveDrive::IsOnValue(qEnvironmentVariable("PALOMIR_SIM_LIVE"));
    return options;
}

STransportSetup InstallTransport(const STransportOptions& options)
{
    STransportSetup setup;
    std::shared_ptr<IUsbTransport> pTransport;
    if (options.bSimulate) {
        auto pAdapter = std::make_shared<CSimAdapter>();
        setup.bSimulated = true;
        if (!options.strSimDir.isEmpty()) {
            // A folder that does not exist yet is made now, so the save on exit has a place.
            // When a memory file cannot be read, the run keeps the built-in contents and saves
            // nothing, so that file is not overwritten with them on exit.
            if (!QDir().mkpath(options.strSimDir))
                qWarning("Cannot create the simulator folder %s", qUtf8Printable(options.strSimDir));
            else if (!pAdapter->LoadFromFolder(options.strSimDir)) {
                qWarning("Cannot read the memory files in %s", qUtf8Printable(options.strSimDir));
                pAdapter = std::make_shared<CSimAdapter>();  // drop what was half loaded
            } else
                setup.strSimDir = options.strSimDir;
        }
        if (options.bSimLive)
            pAdapter->SetLiveDrive(std::make_shared<CSimLiveDrive>());
        setup.pSimBus = std::make_shared<CSimBus>();
        setup.pSimBus->AddAdapter(pAdapter);
        pTransport = setup.pSimBus;
    } else {
        pTransport = std::make_shared<CLibusbTransport>();
    }
    if (!options.strTracePath.isEmpty()) {
        auto pTrace = std::make_shared<CTraceTransport>(pTransport, options.strTracePath);
        if (!pTrace->IsTracing()) {
            // The GUI runs on untraced after this note; the CLI refuses to run.
            setup.bTraceFailed = true;
            qWarning("Cannot open the trace file %s", qUtf8Printable(options.strTracePath));
        }
        pTransport = pTrace;
    }
    SetUsbTransport(pTransport);
    return setup;
}

std::unique_ptr<IHotplugMonitor> CreateHotplugMonitor(const STransportSetup& setup)
{
    if (setup.bSimulated)
        return std::make_unique<CSimHotplugMonitor>(setup.pSimBus);
    return std::make_unique<CLibusbHotplugMonitor>(AdapterVendorId(), AdapterProductId());
}

bool SaveSimulatorState(const STransportSetup& setup)
{
    if (!setup.bSimulated || setup.strSimDir.isEmpty() || !setup.pSimBus)
        return true;
    const std::shared_ptr<CSimAdapter> pAdapter = setup.pSimBus->Adapter();
    return pAdapter == nullptr || pAdapter->SaveToFolder(setup.strSimDir);
}
