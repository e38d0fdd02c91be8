#pragma once
// The transport on libusb-1.0, for the real adapter. The device list is a snapshot of every
// device libusb sees, in libusb's order; the controller probes it by descriptor. A device
// handle and the pipes opened on the same instance of one list share one libusb handle,
// because the interface claim belongs to that handle.

#include "usb/UsbTransport.h"

#include <QString>

#include <memory>

struct libusb_context;
struct SUsbStackInfo;

class CLibusbTransport : public IUsbTransport, public std::enable_shared_from_this<CLibusbTransport>
{
public:
    // Never fails: without a usable USB stack every list is empty.
    CLibusbTransport();
    ~CLibusbTransport() override;
    CLibusbTransport(const CLibusbTransport&) = delete;
    CLibusbTransport& operator=(const CLibusbTransport&) = delete;

    HDEVLIST CreateDeviceList() override;
    void DestroyDeviceList(HDEVLIST hList) override;
    std::unique_ptr<IUsbHandle> CreateHandle() override;
    std::vector<SUsbDeviceInfo> ListDevices() override;

    bool IsInitialised() const { return m_pContext != nullptr; }
    libusb_context* Context() const { return m_pContext; }

    // libusb_error to transport status.
    static USBSTATUS StatusFromLibusb(int nError);

private:
    libusb_context* m_pContext = nullptr;
};

// The version of the libusb the program runs on, "1.0.26" (with a release candidate's
// suffix when it has one): what the About box and the doctor name.
QString LibusbVersionText();

// For the doctor: whether libusb initialises on this machine (a context of its own, gone
// again), its version, and whether it reports hotplug events.
SUsbStackInfo ProbeLibusbStack();
