#include "sim/SimHotplugMonitor.h"

#include "sim/SimBus.h"

#include <mutex>

// The bus copies its callback before calling it, so a callback may still run after Stop
// replaced it; the callback is cleared under this lock, and called under it too, so none
// runs after Stop returns.
struct CSimHotplugMonitor::STarget
{
    std::mutex mutex;
    HotplugCallback callback;
};

CSimHotplugMonitor::CSimHotplugMonitor(std::shared_ptr<CSimBus> pBus)
    : m_pBus(std::move(pBus))
{
}

CSimHotplugMonitor::~CSimHotplugMonitor()
{
    Stop();
}

bool CSimHotplugMonitor::Start(HotplugCallback callback)
{
    Stop();
    if (!m_pBus)
        return false;
    auto pTarget = std::make_shared<STarget>();
    pTarget->callback = std::move(callback);
    m_pTarget = pTarget;
    m_pBus->SetHotplugCallback([pTarget](bool bArrived, bool bIsAdapter) {
        std::lock_guard<std::mutex> lock(pTarget->mutex);
        if (pTarget->callback)
            pTarget->callback(bArrived ? EHotplugEvent::Arrived : EHotplugEvent::Removed, bIsAdapter);
    });
    return true;
}

void CSimHotplugMonitor::Stop()
{
    if (!m_pTarget)
        return;
    m_pBus->SetHotplugCallback(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_pTarget->mutex);
        m_pTarget->callback = nullptr;
    }
    m_pTarget.reset();
}
