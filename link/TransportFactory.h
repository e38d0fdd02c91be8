#pragma once
// Picks the USB back end for a program run: the simulated adapter when asked for
// (PALOMIR_SIMULATOR, or the CLI's --simulate), libusb otherwise; wrapped in the wire trace
// when PALOMIR_TRACE or --trace names a file.

#include "usb/HotplugMonitor.h"
#include "usb/UsbTransport.h"

#include <QString>
#include <QStringList>

#include <memory>

struct STransportOptions
{
    bool bSimulate = false;
    QString strSimDir;    // empty: built-in contents, nothing saved
    QString strTracePath; // empty: no trace
    // Faults armed on the simulated bus, counted from its first transfer: the text of
    // PALOMIR_SIM_FAULTS or --sim-faults ("KIND@N,..."), checked when it is taken.
    QString strSimFaults;
    QString strSimFaultsError;           // why PALOMIR_SIM_FAULTS was refused; then nothing is armed
    bool bSimLive = false;               // the simulated drive changes some of its RAM by itself
    bool bSimFullSpeed = false;          // PALOMIR_SIM_LINK=fullspeed: the simulator's frame model
    QString strSimLinkError;             // why PALOMIR_SIM_LINK was refused; then no timing
    std::uint32_t nQueueDepth = USB_QUEUE_DEPTH_DEFAULT;  // PALOMIR_USB_QUEUE
    QString strQueueError;               // why PALOMIR_USB_QUEUE was refused; then the default
};

// Options from the environment. PALOMIR_SIMULATOR: unset, empty, 0, no, false or off is the
// real adapter; 1, yes, true or on (any case) the simulator with built-in memory; anything
// else the simulator's folder. PALOMIR_TRACE: the trace file. PALOMIR_SIM_FAULTS: faults.
// PALOMIR_SIM_LIVE: a running drive.
// PALOMIR_SIM_LINK: unset or empty for no link timing, "fullspeed" (any case) for the frame
// model. PALOMIR_USB_QUEUE: writes queued at once, 1 to 256 (1: one at a time).
STransportOptions TransportOptionsFromEnvironment();

// The faults of a SPEC given on a command line, in place of PALOMIR_SIM_FAULTS's; false with
// the reason in strError (options unchanged) when the spec is malformed.
bool SetSimFaultsOption(STransportOptions& options, const QString& strSpec, QString& strError);

struct STransportSetup
{
    bool bSimulated = false;
    // The simulated bus (under any trace), set when simulated. Only tests and the soak look
    // inside it: they may include the simulator, the programs may not.
    std::shared_ptr<IUsbTransport> pSimBus;
    QString strSimDir;                 // set when the folder is there to be saved into
    // The simulator folder cannot be made, or memory files in it were refused: one message
    // each. The run goes on with built-in contents for those and never writes them.
    QStringList simProblems;
    bool bTraceFailed = false;  // a trace was asked for but its file cannot be opened: untraced
    // What the link's controllers use: the chosen back end (none: no device can be opened)
    // and how many transfers they queue at once.
    std::shared_ptr<IUsbTransport> pTransport;
    std::uint32_t nQueueDepth = USB_QUEUE_DEPTH_DEFAULT;
};

// Makes the transport the options ask for and returns what was chosen; the adapter link that
// is given the setup is its only user.
STransportSetup CreateTransport(const STransportOptions& options);
// A monitor for the setup's back end.
std::unique_ptr<IHotplugMonitor> CreateHotplugMonitor(const STransportSetup& setup);
// Saves the simulated memory back to its folder, if there is one; false on a file error or a
// memory file not saved (a name that became a link), each named in pProblems if given.
bool SaveSimulatorState(const STransportSetup& setup, QStringList* pProblems = nullptr);
