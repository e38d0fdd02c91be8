/*
 * Supplies the one-at-a-time versions of the queued runs, for handles that do not override them,
 * and a transport without devices. Both runs use nCompleted as their loop counter, so on an early
 * return it already equals the number of transfers before the failed one. An empty run succeeds
 * with 0.
 */
#include "usb/UsbTransport.h"

#include <algorithm>

USBSTATUS IUsbHandle::BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t,
                                      std::uint32_t nTimeoutMs, std::uint32_t& nCompleted)
{
    for (nCompleted = 0; nCompleted < nCount; ++nCompleted) {
        SUsbOutTransfer& t = pTransfers[nCompleted];
        // The length argument goes in as the bytes wanted and comes back as the bytes moved, so it
        // is set on a copy that leaves nLength for the comparison below.
        t.nMoved = t.nLength;
        t.status = BulkWrite(t.pData, t.nMoved, nTimeoutMs);
        if (t.status != USB_STATUS_SUCCESS)
            return t.status;
        // A short write stops the run even though its own entry still says success.
        if (t.nMoved != t.nLength)
            return USB_STATUS_FAILURE;
    }
    return USB_STATUS_SUCCESS;
}

// With 512 bytes asked, an IN transfer that overflowed after 512 succeeds, one that overflowed
// after 100 gives USB_STATUS_FAILURE, and one that timed out after 100 keeps USB_STATUS_TIMEOUT.
// The entry's own status is not changed.
USBSTATUS RunTransferOutcome(const SUsbTransfer& t)
{
    if (t.nMoved < t.nLength)
        return t.status == USB_STATUS_SUCCESS || t.status == USB_STATUS_OVERFLOW ? USB_STATUS_FAILURE : t.status;
    if (t.status == USB_STATUS_OVERFLOW && t.bIn)
        return USB_STATUS_SUCCESS;  // the device sent more than asked; the buffer is full
    return t.status;
}

USBSTATUS IUsbHandle::BulkRunQueued(IUsbHandle& inPipe, SUsbTransfer* pTransfers, std::uint32_t nCount, std::uint32_t,
                                    std::uint32_t nTimeoutMs, std::uint32_t& nCompleted)
{
    for (nCompleted = 0; nCompleted < nCount; ++nCompleted) {
        SUsbTransfer& t = pTransfers[nCompleted];
        t.nMoved = t.nLength;
        // Each transfer ends before the next starts, so bAfterAll is met without being looked at.
        t.status = t.bIn ? inPipe.BulkRead(t.pData, t.nMoved, nTimeoutMs) : BulkWrite(t.pData, t.nMoved, nTimeoutMs);
        if (const USBSTATUS status = RunTransferOutcome(t); status != USB_STATUS_SUCCESS)
            return status;
    }
    return USB_STATUS_SUCCESS;
}

namespace {

// Until a back end is installed: no device list can be made, so every Open fails cleanly.
class CNoTransport : public IUsbTransport
{
public:
    HDEVLIST CreateDeviceList() override { return nullptr; }
    void DestroyDeviceList(HDEVLIST) override {}
    std::unique_ptr<IUsbHandle> CreateHandle() override { return std::make_unique<CNoHandle>(); }
    std::vector<SUsbDeviceInfo> ListDevices() override { return {}; }

private:
    class CNoHandle : public IUsbHandle
    {
    public:
        USBSTATUS OpenInstance(std::uint32_t, HDEVLIST) override { return USB_STATUS_NO_DEVICE; }
        void CloseInstance() override {}
        bool IsInstanceOpen() const override { return false; }
        USBSTATUS QueryDeviceDescriptor(std::uint8_t[USB_DEVICE_DESCRIPTOR_SIZE]) override { return USB_STATUS_NO_DEVICE; }
        USBSTATUS RequestReset() override { return USB_STATUS_NO_DEVICE; }
        USBSTATUS Configure(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return USB_STATUS_NO_DEVICE; }
        USBSTATUS Unconfigure() override { return USB_STATUS_NO_DEVICE; }
        USBSTATUS BindEndpoint(std::uint8_t) override { return USB_STATUS_NO_DEVICE; }
        USBSTATUS UnbindEndpoint() override { return USB_STATUS_NO_DEVICE; }
        // The count is cleared so that the length asked for is not taken for bytes moved.
        USBSTATUS BulkWrite(const void*, std::uint32_t& n, std::uint32_t) override { n = 0; return USB_STATUS_NO_DEVICE; }
        USBSTATUS BulkRead(void*, std::uint32_t& n, std::uint32_t) override { n = 0; return USB_STATUS_NO_DEVICE; }
    };
};

} // namespace

std::shared_ptr<IUsbTransport> NoUsbTransport()
{
    return std::make_shared<CNoTransport>();
}

std::uint32_t ClampUsbQueueDepth(std::uint32_t nDepth)
{
    // 0 becomes 1 and 1000 becomes 256. The explicit type is needed because the literal 1 is an
    // int and deduction would conflict.
    return std::clamp<std::uint32_t>(nDepth, 1, USB_QUEUE_DEPTH_MAX);
}
