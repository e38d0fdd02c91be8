#pragma once
// Watches for the adapter being plugged in and pulled out, on a thread of its own, and posts
// WM_DEVICECHANGE to a window: wParam DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE, lParam
// DBT_DEVTYP_DEVICEINTERFACE for the adapter's interface, 0 for any other device.

#include "platform/Messages.h"

class IHotplugMonitor
{
public:
    virtual ~IHotplugMonitor() = default;
    // False when the registration fails.
    virtual bool Start(HWND hTarget) = 0;
    virtual void Stop() = 0;  // no message is posted after Stop returns
};
