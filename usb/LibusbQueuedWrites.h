#pragma once
// Queued bulk writes on libusb's asynchronous interface: a ring of at most nDepth transfers
// in flight on one OUT endpoint, each refilled from its completion callback, so the adapter
// is fed at wire speed. The libusb back end's BulkWriteQueued runs it once it has checked
// that its device is open on an OUT endpoint.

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
    std::function<void(std::shared_ptr<void>)> keepAbandoned;
};

// Writes pTransfers[0..nCount) in order with at most nDepth in flight; each one's time-out
// (0: none) counts from the moment it becomes the oldest in flight. Fills each entry's
// nMoved and status, sets nCompleted to the unbroken prefix written in full, and returns
// success or the status of the first one that failed.
USBSTATUS RunLibusbQueuedWrites(const SLibusbQueuedTarget& target, SUsbOutTransfer* pTransfers, std::uint32_t nCount,
                                std::uint32_t nDepth, std::uint32_t nTimeoutMs, std::uint32_t& nCompleted);
