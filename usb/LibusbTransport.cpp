#include "usb/LibusbTransport.h"

#include "platform/Logging.h"
#include "usb/QueuedRunWatch.h"
#include "usb/SetupDoctor.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One libusb handle on a device, shared by the device handle and the pipes of one instance;
// closed when the last of them lets go.
class CLibusbOpenDevice
{
public:
    explicit CLibusbOpenDevice(libusb_device_handle* pHandle) : m_pHandle(pHandle) {}
    ~CLibusbOpenDevice()
    {
        if (m_bClaimed)
            libusb_release_interface(m_pHandle, m_nInterface);
        libusb_close(m_pHandle);
        // Closing took their transfers out of libusb's hands; freeing them is left to us.
        m_abandoned.clear();
    }
    CLibusbOpenDevice(const CLibusbOpenDevice&) = delete;
    CLibusbOpenDevice& operator=(const CLibusbOpenDevice&) = delete;

    libusb_device_handle* Handle() const { return m_pHandle; }

    // A queued run whose transfers could not be collected: libusb may still call back for
    // them until the handle is closed, so the run lives as long as the handle.
    void KeepAbandoned(std::shared_ptr<void> pRun)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abandoned.push_back(std::move(pRun));
    }

    std::mutex m_mutex;  // the claim state below, and the abandoned runs
    bool m_bClaimed = false;
    int m_nInterface = 0;

private:
    libusb_device_handle* m_pHandle;
    std::vector<std::shared_ptr<void>> m_abandoned;
};

class CLibusbDeviceList : public CUsbDeviceListBase
{
public:
    CLibusbDeviceList(libusb_device** ppDevices, std::size_t nCount)
        : m_ppDevices(ppDevices), m_nCount(nCount), m_open(nCount)
    {
    }
    ~CLibusbDeviceList() override { libusb_free_device_list(m_ppDevices, 1); }
    CLibusbDeviceList(const CLibusbDeviceList&) = delete;
    CLibusbDeviceList& operator=(const CLibusbDeviceList&) = delete;

    // The open handle on entry nIndex, opening the device if no handle of this list holds it.
    USBSTATUS Acquire(std::uint32_t nIndex, std::shared_ptr<CLibusbOpenDevice>& pOut)
    {
        if (nIndex >= m_nCount)
            return USB_STATUS_NO_DEVICE;
        std::lock_guard<std::mutex> lock(m_mutex);
        pOut = m_open[nIndex].lock();
        if (pOut)
            return USB_STATUS_SUCCESS;
        libusb_device_handle* pHandle = nullptr;
        const int nResult = libusb_open(m_ppDevices[nIndex], &pHandle);
        if (nResult != LIBUSB_SUCCESS)
            return CLibusbTransport::StatusFromLibusb(nResult);
        pOut = std::make_shared<CLibusbOpenDevice>(pHandle);
        m_open[nIndex] = pOut;
        return USB_STATUS_SUCCESS;
    }

private:
    libusb_device** m_ppDevices;
    std::size_t m_nCount;
    std::mutex m_mutex;
    std::vector<std::weak_ptr<CLibusbOpenDevice>> m_open;
};

class CLibusbHandle : public IUsbHandle
{
public:
    explicit CLibusbHandle(std::shared_ptr<CLibusbTransport> pTransport) : m_pTransport(std::move(pTransport)) {}

    USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) override
    {
        if (m_pDevice)
            return USB_STATUS_BUSY;
        auto* pList = dynamic_cast<CLibusbDeviceList*>(hList);
        if (pList == nullptr)
            return USB_STATUS_NO_DEVICE;
        return pList->Acquire(nIndex, m_pDevice);
    }

    void CloseInstance() override
    {
        m_nEndpoint = 0;
        m_pDevice.reset();
    }

    bool IsInstanceOpen() const override { return m_pDevice != nullptr; }

    USBSTATUS QueryDeviceDescriptor(std::uint8_t d[USB_DEVICE_DESCRIPTOR_SIZE]) override
    {
        if (!m_pDevice)
            return USB_STATUS_FAILURE;
        libusb_device_descriptor desc{};
        const int nResult = libusb_get_device_descriptor(libusb_get_device(m_pDevice->Handle()), &desc);
        if (nResult != LIBUSB_SUCCESS)
            return CLibusbTransport::StatusFromLibusb(nResult);
        d[0] = desc.bLength;
        d[1] = desc.bDescriptorType;
        d[2] = static_cast<std::uint8_t>(desc.bcdUSB);
        d[3] = static_cast<std::uint8_t>(desc.bcdUSB >> 8);
        d[4] = desc.bDeviceClass;
        d[5] = desc.bDeviceSubClass;
        d[6] = desc.bDeviceProtocol;
        d[7] = desc.bMaxPacketSize0;
        d[8] = static_cast<std::uint8_t>(desc.idVendor);
        d[9] = static_cast<std::uint8_t>(desc.idVendor >> 8);
        d[10] = static_cast<std::uint8_t>(desc.idProduct);
        d[11] = static_cast<std::uint8_t>(desc.idProduct >> 8);
        d[12] = static_cast<std::uint8_t>(desc.bcdDevice);
        d[13] = static_cast<std::uint8_t>(desc.bcdDevice >> 8);
        d[14] = desc.iManufacturer;
        d[15] = desc.iProduct;
        d[16] = desc.iSerialNumber;
        d[17] = desc.bNumConfigurations;
        return USB_STATUS_SUCCESS;
    }

    USBSTATUS RequestReset() override
    {
        if (!m_pDevice)
            return USB_STATUS_FAILURE;
        return CLibusbTransport::StatusFromLibusb(libusb_reset_device(m_pDevice->Handle()));
    }

    USBSTATUS Configure(std::uint32_t nConfigIndex, std::uint32_t nInterface, std::uint32_t nAltSetting,
                        std::uint32_t) override
    {
        if (!m_pDevice)
            return USB_STATUS_FAILURE;
        libusb_device_handle* pHandle = m_pDevice->Handle();

        // The index names a configuration descriptor; the device is set to its value.
        libusb_config_descriptor* pConfig = nullptr;
        int nResult = libusb_get_config_descriptor(libusb_get_device(pHandle), static_cast<std::uint8_t>(nConfigIndex), &pConfig);
        if (nResult != LIBUSB_SUCCESS)
            return CLibusbTransport::StatusFromLibusb(nResult);
        const int nWanted = pConfig->bConfigurationValue;
        libusb_free_config_descriptor(pConfig);

        int nActive = 0;
        nResult = libusb_get_configuration(pHandle, &nActive);
        if (nResult != LIBUSB_SUCCESS)
            return CLibusbTransport::StatusFromLibusb(nResult);
        // Setting the active configuration again would reset every interface of it.
        if (nActive != nWanted) {
            nResult = libusb_set_configuration(pHandle, nWanted);
            if (nResult != LIBUSB_SUCCESS)
                return CLibusbTransport::StatusFromLibusb(nResult);
        }

        std::lock_guard<std::mutex> lock(m_pDevice->m_mutex);
        libusb_set_auto_detach_kernel_driver(pHandle, 1);  // not supported everywhere; harmless then
        nResult = libusb_claim_interface(pHandle, static_cast<int>(nInterface));
        if (nResult != LIBUSB_SUCCESS)
            return CLibusbTransport::StatusFromLibusb(nResult);
        m_pDevice->m_bClaimed = true;
        m_pDevice->m_nInterface = static_cast<int>(nInterface);
        nResult = libusb_set_interface_alt_setting(pHandle, static_cast<int>(nInterface), static_cast<int>(nAltSetting));
        if (nResult != LIBUSB_SUCCESS) {
            libusb_release_interface(pHandle, static_cast<int>(nInterface));
            m_pDevice->m_bClaimed = false;
            return CLibusbTransport::StatusFromLibusb(nResult);
        }
        return USB_STATUS_SUCCESS;
    }

    USBSTATUS Unconfigure() override
    {
        if (!m_pDevice)
            return USB_STATUS_FAILURE;
        std::lock_guard<std::mutex> lock(m_pDevice->m_mutex);
        if (!m_pDevice->m_bClaimed)
            return USB_STATUS_SUCCESS;
        m_pDevice->m_bClaimed = false;
        return CLibusbTransport::StatusFromLibusb(libusb_release_interface(m_pDevice->Handle(), m_pDevice->m_nInterface));
    }

    USBSTATUS BindEndpoint(std::uint8_t nEndpoint) override
    {
        if (!m_pDevice)
            return USB_STATUS_FAILURE;
        m_nEndpoint = nEndpoint;
        return USB_STATUS_SUCCESS;
    }

    USBSTATUS UnbindEndpoint() override
    {
        m_nEndpoint = 0;
        return USB_STATUS_SUCCESS;
    }

    USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t nTimeoutMs) override
    {
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
        return Transfer(false, const_cast<void*>(pData), nLength, nTimeoutMs);
    }

    USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs) override
    {
        return Transfer(true, pBuffer, nLength, nTimeoutMs);
    }

    // libusb's asynchronous interface: a ring of at most nDepth transfers, each refilled from
    // its completion callback. Events are handled on this thread (the transport's context
    // has no event thread of its own; the hotplug monitor uses a context of its own).
    // libusb counts a transfer's time-out from its submission, which would shorten it for
    // every transfer queued behind slow ones; so they go out without one, and the run keeps
    // each one's time from the moment it becomes the oldest in flight (CQueuedRunWatch).
    USBSTATUS BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                              std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        nCompleted = 0;
        if (nCount == 0)
            return USB_STATUS_SUCCESS;
        for (std::uint32_t i = 0; i < nCount; ++i) {
            pTransfers[i].nMoved = 0;
            pTransfers[i].status = USB_STATUS_FAILURE;
        }
        if (!m_pDevice || m_nEndpoint == 0 || (m_nEndpoint & LIBUSB_ENDPOINT_IN) != 0 || m_pTransport->Context() == nullptr)
            return USB_STATUS_FAILURE;
        // On the heap: a run given up on stays with the device until its handle is closed.
        auto pRun = std::make_shared<SQueuedRun>(std::chrono::milliseconds(nTimeoutMs), CQueuedRunWatch::Clock::now());
        SQueuedRun& run = *pRun;
        run.pHandle = m_pDevice->Handle();
        run.nEndpoint = m_nEndpoint;
        run.pTransfers = pTransfers;
        run.nCount = nCount;
        run.ring.resize(std::min<std::uint32_t>(std::max<std::uint32_t>(nDepth, 1), nCount));
        for (SQueuedSlot& slot : run.ring) {
            slot.pRun = &run;
            slot.pTransfer = libusb_alloc_transfer(0);
            if (slot.pTransfer == nullptr)
                return USB_STATUS_FAILURE;
        }
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            for (SQueuedSlot& slot : run.ring) {
                if (!run.SubmitNextLocked(slot))
                    break;
            }
        }
        // Handles events until nothing is in flight; after the first failure the rest is
        // cancelled, and the wait goes on until every cancellation has completed. If event
        // handling itself fails, everything still in flight is cancelled, as libusb's own
        // synchronous transfers do; if it keeps failing, the run gives up on collecting them.
        for (;;) {
            std::chrono::milliseconds wait = CQueuedRunWatch::MAX_WAIT;
            {
                std::lock_guard<std::mutex> lock(run.mutex);
                if (run.nInFlight == 0)
                    break;
                const CQueuedRunWatch::Clock::time_point tNow = CQueuedRunWatch::Clock::now();
                // Before any failure, the oldest in flight is the next one due in order.
                if (run.nDone < run.nFailed) {
                    if (run.watch.IsOldestOverdue(tNow))
                        run.FailLocked(run.nDone, USB_STATUS_TIMEOUT);
                    else
                        wait = run.watch.NextWait(tNow);
                }
                if (run.nFailed != NO_FAILURE) {
                    // Those before the failed one run on: they may still complete.
                    for (SQueuedSlot& slot : run.ring) {
                        if (slot.bBusy && !slot.bCancelled && (slot.nIndex >= run.nFailed || run.bAbort)) {
                            libusb_cancel_transfer(slot.pTransfer);
                            slot.bCancelled = true;
                        }
                    }
                }
            }
            timeval tv{0, static_cast<suseconds_t>(std::chrono::microseconds(wait).count())};
            const int nResult = libusb_handle_events_timeout_completed(m_pTransport->Context(), &tv, &run.nWake);
            if (nResult < 0 && nResult != LIBUSB_ERROR_INTERRUPTED) {
                std::lock_guard<std::mutex> lock(run.mutex);
                run.bAbort = true;
                run.FailLocked(run.nDone, CLibusbTransport::StatusFromLibusb(nResult));
                if (run.watch.EventsFailed() == CQueuedRunWatch::EEventsFailed::GiveUp) {
                    // libusb may still hold transfers of the run and call back for them:
                    // the run stays with the device, no longer reporting into the caller's
                    // entries, and goes when the device handle is closed.
                    qCDebug(lcUsb, "queued write: event handling keeps failing (%s); %u transfers abandoned",
                            libusb_error_name(nResult), run.nInFlight);
                    run.bAbandoned = true;
                    nCompleted = run.nDone;
                    m_pDevice->KeepAbandoned(pRun);
                    return pTransfers[run.nDone].status;
                }
            }
        }
        nCompleted = run.nDone;
        if (run.nDone == nCount)
            return USB_STATUS_SUCCESS;
        const SUsbOutTransfer& failed = pTransfers[run.nDone];
        return failed.status != USB_STATUS_SUCCESS ? failed.status : USB_STATUS_FAILURE;
    }

private:
    static constexpr std::uint32_t NO_FAILURE = UINT32_MAX;
    struct SQueuedRun;
    struct SQueuedSlot
    {
        SQueuedRun* pRun = nullptr;
        libusb_transfer* pTransfer = nullptr;
        // The bytes of the transfer it carries: the run's own, so that a run given up on
        // never points libusb at the caller's memory.
        std::vector<unsigned char> bytes;
        std::uint32_t nIndex = 0;  // of the transfer it carries
        bool bBusy = false;
        bool bCancelled = false;
    };

    // One queued run; the callbacks and the waiting thread meet under its mutex, since
    // another thread handling this context's events may run a callback.
    struct SQueuedRun
    {
        SQueuedRun(std::chrono::milliseconds timeout, CQueuedRunWatch::Clock::time_point tStart) : watch(timeout, tStart) {}
        ~SQueuedRun()
        {
            for (SQueuedSlot& slot : ring)
                libusb_free_transfer(slot.pTransfer);
        }
        SQueuedRun(const SQueuedRun&) = delete;
        SQueuedRun& operator=(const SQueuedRun&) = delete;

        std::mutex mutex;
        libusb_device_handle* pHandle = nullptr;
        std::uint8_t nEndpoint = 0;
        SUsbOutTransfer* pTransfers = nullptr;  // the caller's; not touched once abandoned
        std::uint32_t nCount = 0;
        std::vector<SQueuedSlot> ring;  // one per transfer in flight
        std::uint32_t nNext = 0;      // the next transfer to submit
        std::uint32_t nDone = 0;      // transfers complete in order, before any failure
        std::uint32_t nInFlight = 0;
        std::uint32_t nFailed = NO_FAILURE;  // the first transfer that failed: submit no more
        bool bAbort = false;                 // event handling failed: cancel everything
        bool bAbandoned = false;             // given up on: the caller has gone
        int nWake = 0;
        CQueuedRunWatch watch;

        void FailLocked(std::uint32_t nIndex, USBSTATUS status)
        {
            if (nIndex >= nFailed)
                return;
            pTransfers[nIndex].status = status == USB_STATUS_SUCCESS ? USB_STATUS_FAILURE : status;
            nFailed = nIndex;
        }

        // Submits the next transfer in slot; false when there is none or the submission failed.
        bool SubmitNextLocked(SQueuedSlot& slot)
        {
            if (nFailed != NO_FAILURE || nNext >= nCount)
                return false;
            const SUsbOutTransfer& t = pTransfers[nNext];
            const auto* pBytes = static_cast<const unsigned char*>(t.pData);
            slot.bytes.assign(pBytes, pBytes + std::min<std::uint32_t>(t.nLength, INT_MAX));
            // No libusb time-out: the run keeps the time itself.
            libusb_fill_bulk_transfer(slot.pTransfer, pHandle, nEndpoint, slot.bytes.data(),
                                      static_cast<int>(slot.bytes.size()), &SQueuedRun::OnDone, &slot, 0);
            slot.nIndex = nNext;
            slot.bCancelled = false;
            const int nResult = libusb_submit_transfer(slot.pTransfer);
            if (nResult != LIBUSB_SUCCESS) {
                FailLocked(nNext, CLibusbTransport::StatusFromLibusb(nResult));
                return false;
            }
            ++nNext;
            ++nInFlight;
            slot.bBusy = true;
            return true;
        }

        static void LIBUSB_CALL OnDone(libusb_transfer* pTransfer)
        {
            auto& slot = *static_cast<SQueuedSlot*>(pTransfer->user_data);
            SQueuedRun& run = *slot.pRun;
            std::lock_guard<std::mutex> lock(run.mutex);
            slot.bBusy = false;
            --run.nInFlight;
            if (run.bAbandoned)
                return;
            SUsbOutTransfer& t = run.pTransfers[slot.nIndex];
            const bool bFull = pTransfer->status == LIBUSB_TRANSFER_COMPLETED
                && static_cast<std::uint32_t>(pTransfer->actual_length) == t.nLength;
            // Only the unbroken prefix counts: a transfer behind a failed one is never
            // reported as done, even if it reached the device before its cancellation. The
            // one the run failed at and cancelled keeps the failure's status (a time-out).
            if (slot.nIndex <= run.nFailed) {
                t.nMoved = pTransfer->actual_length < 0 ? 0 : std::min<std::uint32_t>(pTransfer->actual_length, t.nLength);
                if (slot.nIndex < run.nFailed || !slot.bCancelled)
                    t.status = StatusOf(pTransfer->status);
            }
            // One endpoint completes in submission order; anything else is not trusted.
            if (bFull && slot.nIndex == run.nDone && slot.nIndex < run.nFailed) {
                ++run.nDone;
                run.watch.OldestCompleted(CQueuedRunWatch::Clock::now());
                run.SubmitNextLocked(slot);
            } else {
                run.FailLocked(slot.nIndex, t.status);
            }
            if (run.nInFlight == 0)
                run.nWake = 1;
        }

        static USBSTATUS StatusOf(int nStatus)
        {
            switch (nStatus) {
            case LIBUSB_TRANSFER_COMPLETED:
                return USB_STATUS_SUCCESS;
            case LIBUSB_TRANSFER_TIMED_OUT:
                return USB_STATUS_TIMEOUT;
            case LIBUSB_TRANSFER_NO_DEVICE:
                return USB_STATUS_NO_DEVICE;
            default:
                return USB_STATUS_FAILURE;
            }
        }
    };

    USBSTATUS Transfer(bool bIn, void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs)
    {
        const std::uint32_t nAsked = nLength;
        nLength = 0;
        const bool bEndpointIn = (m_nEndpoint & LIBUSB_ENDPOINT_IN) != 0;
        if (!m_pDevice || m_nEndpoint == 0 || bEndpointIn != bIn || nAsked > INT_MAX)
            return USB_STATUS_FAILURE;
        int nMoved = 0;
        // libusb cancels a timed-out transfer and returns only once the cancellation is done,
        // so the buffer is free again whatever the result.
        const int nResult = libusb_bulk_transfer(m_pDevice->Handle(), m_nEndpoint, static_cast<unsigned char*>(pBuffer),
                                                 static_cast<int>(nAsked), &nMoved, nTimeoutMs);
        nLength = nMoved < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(nMoved), nAsked);
        return CLibusbTransport::StatusFromLibusb(nResult);
    }

    std::shared_ptr<CLibusbTransport> m_pTransport;  // keeps the context alive past the handle
    std::shared_ptr<CLibusbOpenDevice> m_pDevice;
    std::uint8_t m_nEndpoint = 0;
};

} // namespace

CLibusbTransport::CLibusbTransport()
{
    const int nResult = libusb_init(&m_pContext);
    if (nResult != LIBUSB_SUCCESS) {
        m_pContext = nullptr;
        qCDebug(lcUsb, "libusb_init failed: %s", libusb_error_name(nResult));
        return;
    }
    const libusb_version* pVersion = libusb_get_version();
    qCDebug(lcUsb, "libusb %u.%u.%u initialised", pVersion->major, pVersion->minor, pVersion->micro);
}

CLibusbTransport::~CLibusbTransport()
{
    if (m_pContext != nullptr)
        libusb_exit(m_pContext);
}

USBSTATUS CLibusbTransport::StatusFromLibusb(int nError)
{
    switch (nError) {
    case LIBUSB_SUCCESS:
        return USB_STATUS_SUCCESS;
    case LIBUSB_ERROR_TIMEOUT:
        return USB_STATUS_TIMEOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return USB_STATUS_OVERFLOW;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return USB_STATUS_NO_DEVICE;
    case LIBUSB_ERROR_ACCESS:
        return USB_STATUS_ACCESS;
    case LIBUSB_ERROR_BUSY:
        return USB_STATUS_BUSY;
    default:
        return nError > 0 ? USB_STATUS_SUCCESS : USB_STATUS_FAILURE;
    }
}

HDEVLIST CLibusbTransport::CreateDeviceList()
{
    if (m_pContext == nullptr)
        return nullptr;
    libusb_device** ppDevices = nullptr;
    const ssize_t nCount = libusb_get_device_list(m_pContext, &ppDevices);
    if (nCount < 0)
        return nullptr;
    return new CLibusbDeviceList(ppDevices, static_cast<std::size_t>(nCount));
}

void CLibusbTransport::DestroyDeviceList(HDEVLIST hList)
{
    delete hList;
}

std::unique_ptr<IUsbHandle> CLibusbTransport::CreateHandle()
{
    return std::make_unique<CLibusbHandle>(shared_from_this());
}

std::vector<SUsbDeviceInfo> CLibusbTransport::ListDevices()
{
    std::vector<SUsbDeviceInfo> out;
    if (m_pContext == nullptr)
        return out;
    libusb_device** ppDevices = nullptr;
    const ssize_t nCount = libusb_get_device_list(m_pContext, &ppDevices);
    if (nCount < 0)
        return out;
    for (ssize_t i = 0; i < nCount; ++i) {
        libusb_device* pDevice = ppDevices[i];
        SUsbDeviceInfo info;
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(pDevice, &desc) == LIBUSB_SUCCESS) {
            info.nVendorId = desc.idVendor;
            info.nProductId = desc.idProduct;
        }
        info.nBus = libusb_get_bus_number(pDevice);
        info.nAddress = libusb_get_device_address(pDevice);
        libusb_device_handle* pHandle = nullptr;
        info.openStatus = StatusFromLibusb(libusb_open(pDevice, &pHandle));
        if (pHandle != nullptr)
            libusb_close(pHandle);
        out.push_back(info);
    }
    libusb_free_device_list(ppDevices, 1);
    return out;
}

SUsbStackInfo ProbeLibusbStack()
{
    SUsbStackInfo info;
    const libusb_version* pVersion = libusb_get_version();
    info.strVersion = QStringLiteral("libusb %1.%2.%3").arg(pVersion->major).arg(pVersion->minor).arg(pVersion->micro);
    libusb_context* pContext = nullptr;
    if (libusb_init(&pContext) != LIBUSB_SUCCESS)
        return info;
    info.bInitialised = true;
    info.bHotplug = libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
    libusb_exit(pContext);
    return info;
}
