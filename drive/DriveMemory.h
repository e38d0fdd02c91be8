#pragma once
// Drive memory as the user-interface side reaches it through the adapter: the access
// preamble, reads and writes, the lock that keeps each group of commands together, and what
// a failure does (the link closed, status 150 and the disconnection reported). No widget
// code: a worker can use it on the controller it started with.

#include "usb/SharedController.h"

#include <cstdint>
#include <functional>
#include <mutex>

struct SDriveWrite;

class CDriveMemory
{
public:
    // The lock held across a preamble and the access it guards.
    using Lock = std::unique_lock<CFairRecursiveMutex>;
    // Moves bytes under the lock that the preamble was sent under; throws CUsbException.
    using Access = std::function<void(CUsbController& controller, Lock& lock)>;

    // Operations on pController (none: each one fails as on a lost link); failures are
    // reported to pReporter (none: nobody hears), the disconnection only while pController
    // is still the one in pSlot.
    CDriveMemory(UsbControllerPtr pController, SharedControllerPtr pSlot, LinkReporterPtr pReporter);

    const UsbControllerPtr& Controller() const { return m_pController; }

    // Reads nCount bytes from nAddress: the open test, the preamble and every block under one
    // lock, so no worker's command and no close comes between them. Returns how many bytes
    // from the start of pBuffer were read; on a failure the rest are known unread. Without a
    // controller, or with a closed one, nothing is read and nothing reported.
    std::uint32_t Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) const;

    // The preamble and one 8-bit write under one lock. No open test: a closed controller
    // throws on the first command and is reported. True when the byte reached the drive.
    bool WriteByte(std::uint32_t nAddress, std::uint8_t byValue) const;

    // One checked write of 1 or 2 bytes, as the drive write bar sends it: no preamble, the
    // controller's own lock around the one command. True when it reached the drive.
    bool Write(const SDriveWrite& write) const;

    // The preamble, then access, under one lock (which access may release once its first
    // command is out). True when nothing failed; a failure is reported.
    bool WithPreamble(const Access& access) const;

    // What every failure does; for callers that catch CUsbException themselves.
    void ReportFailure(const CUsbException& cause) const;

private:
    UsbControllerPtr m_pController;
    SharedControllerPtr m_pSlot;
    LinkReporterPtr m_pReporter;
};
