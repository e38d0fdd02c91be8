#pragma once
// g_pUsbController: the current controller, shared between the user-interface thread and a
// worker. Each user takes its own reference, so a controller replaced by a reconnect is never
// destroyed under a thread that is still using it. The user-interface thread reads the slot
// again for each operation; a transfer worker keeps the reference it started with for its
// whole run, so that it never continues over a new link without the access preamble.

#include "usb/UsbController.h"

#include "platform/Messages.h"

#include <functional>
#include <memory>
#include <mutex>

using UsbControllerPtr = std::shared_ptr<CUsbController>;

class CSharedController
{
public:
    UsbControllerPtr Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_p;
    }
    // Returns the previous controller, so the caller decides where it dies.
    UsbControllerPtr Exchange(UsbControllerPtr p)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_p.swap(p);
        return p;
    }
    void Reset() { Exchange(nullptr); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    mutable std::mutex m_mutex;
    UsbControllerPtr m_p;
};

extern CSharedController g_pUsbController;

// What every catcher of a CUsbException does: close the link it used, report status 150 and
// the disconnection to hMainWnd. The disconnection is left out when pController is no longer
// the installed controller: the frame has connected anew meanwhile.
void ReportUsbFailure(CUsbController* pController, std::uint64_t hMainWnd);

// The first half of that: closes the link and logs it; true when the disconnection is to be
// reported (pController is still the installed controller, or there is none).
bool CloseFailedLink(CUsbController* pController);

// Runs an operation on pController and, when it throws CUsbException (or there is no
// controller), does what every failure does: ReportUsbFailure to hReportTo, the cause logged.
// The operation takes whatever lock it needs. True when it went through.
bool RunOnLink(const UsbControllerPtr& pController, HWND hReportTo,
               const std::function<void(CUsbController& controller)>& operation);
