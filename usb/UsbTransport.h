#pragma once
// The operations the adapter link needs from a USB stack: a list of present devices, and
// handles on a device instance that carry control requests or, bound to an endpoint, bulk
// transfers. Back ends: libusb (real adapter) and the simulated adapter.

#include "usb/UsbStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One transfer of a queued run (IUsbHandle::BulkWriteQueued): the caller's bytes, and what
// became of them.
struct SUsbOutTransfer
{
    const void* pData = nullptr;
    std::uint32_t nLength = 0;
    std::uint32_t nMoved = 0;                // out: bytes moved
    USBSTATUS status = USB_STATUS_SUCCESS;   // out
};

// One transfer of a mixed queued run (IUsbHandle::BulkRunQueued): OUT on the handle the run
// is called on, IN on its partner; and what became of it.
struct SUsbTransfer
{
    bool bIn = false;
    void* pData = nullptr;   // an OUT transfer only reads it
    std::uint32_t nLength = 0;
    // Submitted only once every transfer before it has completed (a write behind a read).
    bool bAfterAll = false;
    std::uint32_t nMoved = 0;                // out: bytes moved
    USBSTATUS status = USB_STATUS_SUCCESS;   // out
};

// How one transfer of a mixed run ended: success, or the status that stops the run. Moving
// fewer bytes than asked stops it (USB_STATUS_FAILURE when the status claims success); an IN
// transfer that filled its buffer and overflowed does not.
USBSTATUS RunTransferOutcome(const SUsbTransfer& t);

// Queue depth of BulkWriteQueued runs: 1 is one transfer at a time.
constexpr std::uint32_t USB_QUEUE_DEPTH_DEFAULT = 32;
constexpr std::uint32_t USB_QUEUE_DEPTH_MAX = 256;

// A snapshot of present devices; opaque, owned by the transport that made it.
class CUsbDeviceListBase
{
public:
    virtual ~CUsbDeviceListBase() = default;
};
using HDEVLIST = CUsbDeviceListBase*;

// The standard device descriptor: its length, and where the vendor and product ids lie in it
// (little-endian 16-bit words).
constexpr std::size_t USB_DEVICE_DESCRIPTOR_SIZE = 18;
constexpr std::size_t USB_DESCRIPTOR_VENDOR_OFFSET = 8;
constexpr std::size_t USB_DESCRIPTOR_PRODUCT_OFFSET = 10;

// The 16-bit field of a descriptor at that offset.
inline std::uint16_t DescriptorWord(const std::uint8_t* pDescriptor, std::size_t nOffset)
{
    return static_cast<std::uint16_t>(pDescriptor[nOffset] | (pDescriptor[nOffset + 1] << 8));
}

class IUsbHandle
{
public:
    virtual ~IUsbHandle() = default;

    // Opens the device at index of list; fails if this handle is open already or the list
    // has no device there.
    virtual USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) = 0;
    virtual void CloseInstance() = 0;
    virtual bool IsInstanceOpen() const = 0;

    virtual USBSTATUS QueryDeviceDescriptor(std::uint8_t descriptor[USB_DEVICE_DESCRIPTOR_SIZE]) = 0;
    virtual USBSTATUS RequestReset() = 0;
    // Configuration index, one interface (number, alternate setting), maximum transfer size.
    virtual USBSTATUS Configure(std::uint32_t nConfigIndex, std::uint32_t nInterface,
                                std::uint32_t nAltSetting, std::uint32_t nMaxTransfer) = 0;
    virtual USBSTATUS Unconfigure() = 0;

    virtual USBSTATUS BindEndpoint(std::uint8_t nEndpoint) = 0;
    virtual USBSTATUS UnbindEndpoint() = 0;
    // One transfer; nLength comes back as the number of bytes moved. On time-out the
    // transfer is cancelled and the call returns only after the cancellation completed.
    virtual USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t nTimeoutMs) = 0;
    virtual USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs) = 0;

    // BulkWriteQueued: a run of nCount bulk OUT transfers on the bound endpoint, each its own
    // transfer with its own bytes, carried in array order, up to nDepth (at least 1) in
    // flight at once. Each transfer has nTimeoutMs (0: no limit) from the moment it becomes
    // the oldest in flight, not from its submission, so one queued behind slow ones loses
    // none of its time.
    //   Returns   USB_STATUS_SUCCESS: every transfer moved all its bytes. Otherwise the status
    //             of the first transfer that failed or timed out (USB_STATUS_TIMEOUT), or
    //             USB_STATUS_FAILURE for one that moved fewer bytes than asked; the transfers
    //             still queued behind it are cancelled. When the back end's event handling
    //             fails, everything in flight is cancelled and the status is that failure's.
    //   nCompleted  the transfers before that one, all complete (nCount on success). Their
    //             entries, and that of the failed one, hold status and bytes moved; entries
    //             after it are not reported as done, whatever they did on the wire.
    //   Blocks    until every transfer has completed or its cancellation has: no buffer is
    //             in use after the return. Should event handling keep failing, the call
    //             returns after a bounded number of attempts all the same, with a failure;
    //             what is still in flight then stays with the back end, on copies of its
    //             bytes, until the handle is closed.
    // This default sends them one at a time with BulkWrite.
    virtual USBSTATUS BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                                      std::uint32_t nTimeoutMs, std::uint32_t& nCompleted);

    // BulkRunQueued: a mixed run of bulk transfers, OUT ones on this handle's endpoint and IN
    // ones on inPipe's (a handle on the same device), carried in array order with up to
    // nDepth in flight, as BulkWriteQueued: the same time-outs, returns, nCompleted and
    // blocking. A transfer marked bAfterAll is submitted only once every transfer before it
    // has completed, so it never goes out while one before it may still fail. The first
    // failure (RunTransferOutcome) cancels what is queued behind it, newest first.
    // This default carries them one at a time with BulkWrite and inPipe.BulkRead.
    virtual USBSTATUS BulkRunQueued(IUsbHandle& inPipe, SUsbTransfer* pTransfers, std::uint32_t nCount,
                                    std::uint32_t nDepth, std::uint32_t nTimeoutMs, std::uint32_t& nCompleted);
};

// What `palomir-cli devices` shows of one present device.
struct SUsbDeviceInfo
{
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::uint8_t nBus = 0;
    std::uint8_t nAddress = 0;
    USBSTATUS openStatus = USB_STATUS_SUCCESS;  // what opening it gave (USB_STATUS_ACCESS: no permission)
    std::string strDescription;
};

class IUsbTransport
{
public:
    virtual ~IUsbTransport() = default;

    // Null when no list can be made.
    virtual HDEVLIST CreateDeviceList() = 0;
    virtual void DestroyDeviceList(HDEVLIST hList) = 0;
    virtual std::unique_ptr<IUsbHandle> CreateHandle() = 0;
    virtual std::vector<SUsbDeviceInfo> ListDevices() = 0;
};

// A transport that has no device: every open fails cleanly (a controller made before the
// link chose its back end, or a test that wants no adapter).
std::shared_ptr<IUsbTransport> NoUsbTransport();

// A queue depth (PALOMIR_USB_QUEUE) clamped to 1..USB_QUEUE_DEPTH_MAX.
std::uint32_t ClampUsbQueueDepth(std::uint32_t nDepth);
