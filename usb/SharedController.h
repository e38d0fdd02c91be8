#pragma once
// The adapter link's controller slot, shared between the user-interface thread and a worker.
// The link's owner (CAdapterLink) holds it and hands it to whoever needs the controller. Each
// user takes its own reference, so a controller replaced by a reconnect is never destroyed
// under a thread that is still using it. The user-interface thread reads the slot again for
// each operation; a transfer worker keeps the reference it started with for its whole run, so
// that it never continues over a new link without the access preamble.

#include "usb/LinkReporter.h"
#include "usb/UsbController.h"

#include <functional>
#include <memory>
#include <mutex>

using UsbControllerPtr = std::shared_ptr<CUsbController>;

class CUsbException;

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

using SharedControllerPtr = std::shared_ptr<CSharedController>;

// What every catcher of a CUsbException does: close the link it used, report status 150 (with
// what failed, from pCause) and the disconnection. The disconnection is left out when
// pController is no longer the one in pSlot: the owner has connected anew meanwhile. A null
// pSlot or pReporter: nobody to compare with, nobody to tell.
void ReportUsbFailure(CUsbController* pController, const CSharedController* pSlot, ILinkReporter* pReporter,
                      const CUsbException* pCause = nullptr);

// Runs an operation on pController and, when it throws CUsbException (or there is no
// controller), does what every failure does (ReportUsbFailure), the cause logged. The
// operation takes whatever lock it needs. True when it went through.
bool RunOnLink(const UsbControllerPtr& pController, const CSharedController* pSlot, ILinkReporter* pReporter,
               const std::function<void(CUsbController& controller)>& operation);
