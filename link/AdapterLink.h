#pragma once
// The one owner of the adapter link for a program run. It installs the controller everybody
// else uses (g_pUsbController), opens it anew on request or when the adapter arrives, closes
// it when the adapter goes, and at the end stops watching, closes, and saves the simulated
// memory, in that order. The main frame and palomir-cli both run their link through it.
//
// Threads: every member is called on the thread that owns the link (the user-interface
// thread, or the CLI's main thread). Workers never call it; they keep the controller they
// started with, and a reconnect installs a new one beside it (see usb/SharedController.h).

#include "link/TransportFactory.h"
#include "platform/Messages.h"
#include "usb/HotplugMonitor.h"
#include "usb/SharedController.h"
#include "usb/UsbStatus.h"

#include <memory>

class CAdapterLink
{
public:
    explicit CAdapterLink(STransportSetup setup);
    ~CAdapterLink();  // stops watching; does not Release()
    CAdapterLink(const CAdapterLink&) = delete;
    CAdapterLink& operator=(const CAdapterLink&) = delete;

    const STransportSetup& Setup() const { return m_setup; }

    // Starts posting the adapter's arrival and removal to hReportTo as WM_DEVICECHANGE.
    // False when the back end cannot watch.
    bool StartHotplug(HWND hReportTo);

    enum class EFailure
    {
        Silent,    // a closed link and nothing said: start-up, or a caller that reports later
        Reported,  // the link closed, status 150 and the disconnection posted to hReportTo
    };
    // A new controller replaces the installed one and opens. The new one is installed before
    // the old one closes, so a worker failing on the old link finds it replaced and leaves
    // the indicator to this connect; Close waits for a command in flight and releases the
    // device before the new controller opens it. Returns the open controller, or null.
    UsbControllerPtr Connect(EFailure failure, HWND hReportTo = 0);
    // The transport status that made the last Connect fail (USB_STATUS_BUSY: another program
    // holds the adapter's interface); USB_STATUS_SUCCESS after one that opened.
    USBSTATUS LastConnectStatus() const { return m_nLastConnectStatus; }

    enum class EDeviceChange
    {
        Ignored,       // another device's event
        Connected,     // the adapter arrived and the link is open
        ConnectFailed, // the adapter arrived but would not open: reported
        Removed,       // the adapter left: the link is closed, the disconnection posted
    };
    // What a posted WM_DEVICECHANGE does to the link.
    EDeviceChange OnDeviceChange(WPARAM nEvent, LPARAM nDeviceType, HWND hReportTo);

    // Stops watching, closes the link and saves the simulated memory. Runs once; later calls
    // return the first result. False when the simulated memory could not be saved.
    bool Release();
    // Why the release did not save: one message per memory file, naming it.
    const QStringList& SaveProblems() const { return m_saveProblems; }

private:
    STransportSetup m_setup;
    std::unique_ptr<IHotplugMonitor> m_pHotplug;
    bool m_bReleased = false;
    bool m_bSaved = true;
    QStringList m_saveProblems;
    USBSTATUS m_nLastConnectStatus = USB_STATUS_SUCCESS;
};
