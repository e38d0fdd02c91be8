#pragma once
// Hotplug events of the adapter (its vendor and product ID only) from libusb, received on an
// event thread of the monitor's own and handed to the callback there. Where libusb has no
// hotplug support, Start succeeds and the callback is never called.

#include "usb/HotplugMonitor.h"

#include <atomic>
#include <cstdint>
#include <thread>

struct libusb_context;

class CLibusbHotplugMonitor : public IHotplugMonitor
{
public:
    CLibusbHotplugMonitor(std::uint16_t nVendorId, std::uint16_t nProductId);
    ~CLibusbHotplugMonitor() override;
    CLibusbHotplugMonitor(const CLibusbHotplugMonitor&) = delete;
    CLibusbHotplugMonitor& operator=(const CLibusbHotplugMonitor&) = delete;

    bool Start(HotplugCallback callback) override;
    void Stop() override;

    // True while an event thread runs (hotplug supported and registered).
    bool IsWatching() const { return m_thread.joinable(); }

    // Called on the event thread for each arrival or removal of the adapter.
    void OnHotplug(bool bArrived);

private:
    void EventLoop();

    std::uint16_t m_nVendorId;
    std::uint16_t m_nProductId;
    libusb_context* m_pContext = nullptr;
    int m_hCallback = 0;
    bool m_bRegistered = false;
    HotplugCallback m_callback;  // set before the event thread starts, cleared after it ends
    std::atomic<int> m_nStop{0};
    std::thread m_thread;
};
