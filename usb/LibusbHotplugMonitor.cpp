/*
 * Turns libusb's hotplug notifications into calls of the stored callback. Start opens a private
 * libusb context, registers OnLibusbHotplug for one vendor and product ID and starts EventLoop,
 * which pumps libusb; events then arrive on that thread and go through OnHotplug to the callback.
 * Stop takes this down again, joining the thread before the context and the callback go.
 */
#include "usb/LibusbHotplugMonitor.h"

#include "platform/Logging.h"

#include <libusb.h>

#include <sys/time.h>

namespace {

int LIBUSB_CALL OnLibusbHotplug(libusb_context*, libusb_device*, libusb_hotplug_event event, void* pUser)
{
    static_cast<CLibusbHotplugMonitor*>(pUser)->OnHotplug(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    return 0;  // stay registered
}

} // namespace

CLibusbHotplugMonitor::CLibusbHotplugMonitor(std::uint16_t nVendorId, std::uint16_t nProductId)
    : m_nVendorId(nVendorId), m_nProductId(nProductId)
{
}

CLibusbHotplugMonitor::~CLibusbHotplugMonitor()
{
    Stop();
}

bool CLibusbHotplugMonitor::Start(HotplugCallback callback)
{
    Stop();
    m_callback = std::move(callback);
    // The Stop above leaves the flag at 1; unless it is cleared here, EventLoop would end at once
    // and OnHotplug would drop its events.
    m_nStop.store(0);
    // A machine without a usable USB stack has no adapter to watch for.
    if (libusb_init(&m_pContext) != LIBUSB_SUCCESS) {
        m_pContext = nullptr;
        return true;
    }
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
        qCDebug(lcUsb, "hotplug: not supported by this libusb; no arrival or removal will be seen");
        return true;
    }
    // No enumerate flag is passed, so an adapter already plugged in is not announced; later
    // changes are.
    const int nResult = libusb_hotplug_register_callback(
        m_pContext,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), m_nVendorId, m_nProductId, LIBUSB_HOTPLUG_MATCH_ANY, &OnLibusbHotplug, this,
        &m_hCallback);
    if (nResult != LIBUSB_SUCCESS) {
        libusb_exit(m_pContext);
        m_pContext = nullptr;
        return false;
    }
    m_bRegistered = true;
    qCDebug(lcUsb, "hotplug: watching for %04x:%04x", m_nVendorId, m_nProductId);
    m_thread = std::thread(&CLibusbHotplugMonitor::EventLoop, this);
    return true;
}

void CLibusbHotplugMonitor::Stop()
{
    // Set before the wake-up below, so that the loop finds it once its wait returns.
    m_nStop.store(1);
    if (m_pContext == nullptr) {
        m_callback = nullptr;
        return;
    }
    if (m_bRegistered) {
        // Deregistering wakes the event thread; the interrupt covers a wait already under way.
        libusb_hotplug_deregister_callback(m_pContext, m_hCallback);
        m_bRegistered = false;
    }
    libusb_interrupt_event_handler(m_pContext);
    if (m_thread.joinable())
        m_thread.join();
    libusb_exit(m_pContext);
    m_pContext = nullptr;
    m_callback = nullptr;
}

void CLibusbHotplugMonitor::EventLoop()
{
    while (m_nStop.load() == 0) {
        // Caps one wait at a second, which also bounds how long a missed wake-up can hold up the
        // join in Stop.
        timeval tv{1, 0};
        libusb_handle_events_timeout_completed(m_pContext, &tv, nullptr);
    }
}

void CLibusbHotplugMonitor::OnHotplug(bool bArrived)
{
    qCDebug(lcUsb, "hotplug: adapter %s", bArrived ? "arrived" : "removed");
    if (m_nStop.load() != 0 || !m_callback)
        return;
    m_callback(bArrived ? EHotplugEvent::Arrived : EHotplugEvent::Removed, true);
}
