#include "sim/SimHotplugMonitor.h"

#include "sim/SimBus.h"

#include <mutex>

// The bus copies its callback before calling it, so a callback may still run after Stop
// replaced it; the target is cleared under this lock, and posting happens under it too.
struct CSimHotplugMonitor::STarget
{
    std::mutex mutex;
    HWND hWnd = 0;
};

CSimHotplugMonitor::CSimHotplugMonitor(std::shared_ptr<CSimBus> pBus)
    : m_pBus(std::move(pBus))
{
}

CSimHotplugMonitor::~CSimHotplugMonitor()
{
    Stop();
}

bool CSimHotplugMonitor::Start(HWND hTarget)
{
    Stop();
    if (!m_pBus)
        return false;
    auto pTarget = std::make_shared<STarget>();
    pTarget->hWnd = hTarget;
    m_pTarget = pTarget;
    m_pBus->SetHotplugCallback([pTarget](bool bArrived, bool bIsAdapter) {
        std::lock_guard<std::mutex> lock(pTarget->mutex);
        if (pTarget->hWnd == 0)
            return;
        PostMessage(pTarget->hWnd, WM_DEVICECHANGE, bArrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                    bIsAdapter ? DBT_DEVTYP_DEVICEINTERFACE : 0);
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
        m_pTarget->hWnd = 0;
    }
    m_pTarget.reset();
}
