#pragma once
// Picks the USB back end for a program run: the simulated adapter when asked for
// (PALOMIR_SIMULATOR=1 or =DIR, or the CLI's --simulate), libusb otherwise; wrapped in the
// wire trace when PALOMIR_TRACE or --trace names a file.

#include "usb/HotplugMonitor.h"

#include <QString>

#include <memory>

class CSimBus;

struct STransportOptions
{
    bool bSimulate = false;
    QString strSimDir;    // empty: built-in contents, nothing saved
    QString strTracePath; // empty: no trace
    bool bSimLive = false; // the simulated drive changes some of its RAM by itself
};

// Options from the environment (PALOMIR_SIMULATOR, PALOMIR_TRACE, PALOMIR_SIM_LIVE).
STransportOptions TransportOptionsFromEnvironment();

struct STransportSetup
{
    bool bSimulated = false;
    std::shared_ptr<CSimBus> pSimBus;  // set when simulated
    QString strSimDir;
    bool bTraceFailed = false;  // a trace was asked for but its file cannot be opened: untraced
};

// Installs the transport with SetUsbTransport and returns what was chosen.
STransportSetup InstallTransport(const STransportOptions& options);
// A monitor for the installed back end.
std::unique_ptr<IHotplugMonitor> CreateHotplugMonitor(const STransportSetup& setup);
// Saves the simulated memory back to its folder, if there is one; false on a file error.
bool SaveSimulatorState(const STransportSetup& setup);
