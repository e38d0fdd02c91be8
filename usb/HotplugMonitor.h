#pragma once
// Watches for the adapter being plugged in and pulled out, on a thread of its own, and calls
// back on that thread. The callback must hand the event over to the link's owner's thread.

#include <functional>

enum class EHotplugEvent
{
    Arrived,
    Removed,
};

// bAdapter: the event is the adapter's interface; false for any other device.
using HotplugCallback = std::function<void(EHotplugEvent event, bool bAdapter)>;

class IHotplugMonitor
{
public:
    virtual ~IHotplugMonitor() = default;
    // False when the registration fails.
    virtual bool Start(HotplugCallback callback) = 0;
    virtual void Stop() = 0;  // the callback is not called after Stop returns
};
