#pragma once
// Hotplug events of the simulated bus, handed to the callback on whichever thread plugged or
// unplugged, marked as the adapter's or another device's.

#include "usb/HotplugMonitor.h"

#include <memory>

class CSimBus;

class CSimHotplugMonitor : public IHotplugMonitor
{
public:
    explicit CSimHotplugMonitor(std::shared_ptr<CSimBus> pBus);
    ~CSimHotplugMonitor() override;
    CSimHotplugMonitor(const CSimHotplugMonitor&) = delete;
    CSimHotplugMonitor& operator=(const CSimHotplugMonitor&) = delete;

    bool Start(HotplugCallback callback) override;
    void Stop() override;

private:
    struct STarget;

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<STarget> m_pTarget;  // shared with the bus's callback, which may outlive Stop
};
