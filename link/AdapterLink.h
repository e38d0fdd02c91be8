#pragma once
// The one owner of the adapter link for a program run. It owns the controller slot, the
// transport and the queue depth, and hands the slot to who needs it (the drive memory service
// of the views and the write bar, each worker's job, the command line's context). It opens a
// new controller on request or when the adapter arrives, closes it when the adapter goes, and
// at the end stops watching, closes, and saves the simulated memory, in that order. The main
// frame and palomir-cli both run their link through it. Two links in one process share
// nothing.
//
// Threads: every member is called on the thread that owns the link (the user-interface
// thread, or the CLI's main thread). Workers never call it; they keep the controller they
// started with, and a reconnect installs a new one beside it (see usb/SharedController.h).

#include "link/TransportFactory.h"
#include "usb/HotplugMonitor.h"
#include "usb/LinkReporter.h"
#include "usb/SharedController.h"
#include "usb/UsbStatus.h"

#include <memory>

class CAdapterLink
{
public:
    // A link over the setup's transport (none: every open fails as with no adapter).
    explicit CAdapterLink(STransportSetup setup);
    ~CAdapterLink();  // stops watching; does not Release()
    CAdapterLink(const CAdapterLink&) = delete;
    CAdapterLink& operator=(const CAdapterLink&) = delete;

    const STransportSetup& Setup() const { return m_setup; }
    // The slot the link installs its controllers in; shared with whoever uses the link.
    const SharedControllerPtr& Controllers() const { return m_pSlot; }
    // The controller installed now, or null.
    UsbControllerPtr Current() const { return m_pSlot->Get(); }
    const std::shared_ptr<IUsbTransport>& Transport() const { return m_setup.pTransport; }
    std::uint32_t QueueDepth() const { return m_setup.nQueueDepth; }

    // Starts calling back on the adapter's arrival and removal, on the monitor's thread: the
    // callback hands the event to the owner's thread, which passes it to OnDeviceChange.
    // False when the back end cannot watch.
    bool StartHotplug(HotplugCallback callback);

    enum class EFailure
    {
        Silent,    // a closed link and nothing said: start-up, or a caller that reports later
        Reported,  // the link closed, status 150 and the disconnection reported to pReporter
    };
    // A new controller replaces the installed one and opens. The new one is installed before
    // the old one closes, so a worker failing on the old link finds it replaced and leaves
    // the indicator to this connect; Close waits for a command in flight and releases the
    // device before the new controller opens it. Returns the open controller, or null.
    UsbControllerPtr Connect(EFailure failure, ILinkReporter* pReporter = nullptr);
    // The transport status that made the last Connect fail (USB_STATUS_BUSY: another program
    // holds the adapter's interface); USB_STATUS_SUCCESS after one that opened.
    USBSTATUS LastConnectStatus() const { return m_nLastConnectStatus; }

    enum class EDeviceChange
    {
        Ignored,       // another device's event
        Connected,     // the adapter arrived and the link is open: Connected() reported
        ConnectFailed, // the adapter arrived but would not open: reported
        Removed,       // the adapter left: the link is closed, the disconnection reported
    };
    // What a hotplug event does to the link, on the owner's thread.
    EDeviceChange OnDeviceChange(EHotplugEvent event, bool bAdapter, ILinkReporter* pReporter);

    // Stops watching, closes the link and saves the simulated memory. Runs once; later calls
    // return the first result. False when the simulated memory could not be saved.
    bool Release();
    // Why the release did not save: one message per memory file, naming it.
    const QStringList& SaveProblems() const { return m_saveProblems; }

private:
    STransportSetup m_setup;
    SharedControllerPtr m_pSlot = std::make_shared<CSharedController>();
    std::unique_ptr<IHotplugMonitor> m_pHotplug;
    bool m_bReleased = false;
    bool m_bSaved = true;
    QStringList m_saveProblems;
    USBSTATUS m_nLastConnectStatus = USB_STATUS_SUCCESS;
};
