#pragma once
// Hotplug events of the simulated bus, posted to the target window as WM_DEVICECHANGE:
// lParam DBT_DEVTYP_DEVICEINTERFACE for the adapter, 0 for any other device. The bus calls
// back on whichever thread plugged or unplugged; posting is thread-safe.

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

    bool Start(HWND hTarget) override;
    void Stop() override;

private:
    struct STarget;

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<STarget> m_pTarget;  // shared with the bus's callback, which may outlive Stop
};
