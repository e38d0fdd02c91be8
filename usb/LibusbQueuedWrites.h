#pragma once
// Queued bulk transfers on libusb's asynchronous interface: a ring of at most nDepth
// transfers in flight, OUT ones on one endpoint and IN ones on another, each slot refilled
// from its completion callback, so the adapter is fed at wire speed. The libusb back end's
// BulkWriteQueued and BulkRunQueued run it once they have checked that the device is open.

#include "usb/UsbTransport.h"

#include <cstdint>
#include <functional>
#include <memory>

struct libusb_context;
struct libusb_device_handle;

// Where a queued run goes out, and who keeps one given up on: libusb may call back for its
// transfers until the device handle is closed, so the owner of the handle holds the run
// (opaque to it) until then.
struct SLibusbQueuedTarget
{
    libusb_context* pContext = nullptr;  // its events are handled on the calling thread
    libusb_device_handle* pHandle = nullptr;
    std::uint8_t nEndpoint = 0;          // an OUT endpoint
    std::uint8_t nEndpointIn = 0;        // an IN endpoint, for runs with IN transfers
    std::function<void(std::shared_ptr<void>)> keepAbandoned;
};

// Writes pTransfers[0..nCount) in order with at most nDepth in flight; each one's time-out
// (0: none) counts from the moment it becomes the oldest in flight. Fills each entry's
// nMoved and status, sets nCompleted to the unbroken prefix written in full, and returns
// success or the status of the first one that failed.
USBSTATUS RunLibusbQueuedWrites(const SLibusbQueuedTarget& target, SUsbOutTransfer* pTransfers, std::uint32_t nCount,
                                std::uint32_t nDepth, std::uint32_t nTimeoutMs, std::uint32_t& nCompleted);

// The same for a mixed run (IUsbHandle::BulkRunQueued): IN transfers on nEndpointIn, a
// transfer marked bAfterAll submitted only once all before it have completed, the first
// failure (RunTransferOutcome) cancelling what follows, newest first.
USBSTATUS RunLibusbQueuedTransfers(const SLibusbQueuedTarget& target, SUsbTransfer* pTransfers, std::uint32_t nCount,
                                   std::uint32_t nDepth, std::uint32_t nTimeoutMs, std::uint32_t& nCompleted);
