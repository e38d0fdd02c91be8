/*
 * Plays a USB host and its devices in memory, so that code written for the transport interface
 * runs with no hardware. A device list gives the indices, a handle opens one of them, binds an
 * endpoint, and its bulk transfers go straight into the adapter object. The bus numbers each
 * transfer that passes the handle's own checks, looks for a fault armed at that number, and
 * supplies the link timing. Handles share ownership of the bus and of the device they hold. One
 * mutex guards the device flags, faults and counters; it is released before callbacks, waits and
 * adapter calls.
 */
#include "sim/SimBus.h"

#include "platform/Logging.h"
#include "usb/UsbController.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A snapshot: it shares ownership of the devices present when it was made, so its indices stay
// valid while devices come and go.
class CSimDeviceList : public CUsbDeviceListBase
{
public:
    std::vector<std::shared_ptr<SSimDevice>> devices;
};

// Holds one device and one bound endpoint at a time, so reading and writing side by side takes two
// handles on the same device, as BulkRunQueued's separate inPipe shows.
class CSimHandle : public IUsbHandle
{
public:
    explicit CSimHandle(std::shared_ptr<CSimBus> pBus) : m_pBus(std::move(pBus)) {}

    USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) override
    {
        // The cast gives null for a null list or one of another type. An open handle is refused as
        // well, so CloseInstance must come before the next open.
        auto* pList = dynamic_cast<CSimDeviceList*>(hList);
        if (m_pDevice || pList == nullptr || nIndex >= pList->devices.size())
            return USB_STATUS_NO_DEVICE;
        // The list may be older than the last unplug, so presence is asked again here.
        if (!m_pBus->IsPresent(pList->devices[nIndex]))
            return USB_STATUS_NO_DEVICE;
        m_pDevice = pList->devices[nIndex];
        return USB_STATUS_SUCCESS;
    }
    void CloseInstance() override
    {
        m_pDevice.reset();
        // Without this a reopened handle could transfer on the old binding, even to a device that
        // has no adapter.
        m_nEndpoint = 0;
    }
    bool IsInstanceOpen() const override { return m_pDevice != nullptr; }

    USBSTATUS QueryDeviceDescriptor(std::uint8_t d[USB_DEVICE_DESCRIPTOR_SIZE]) override
    {
        if (!Alive() || m_pDevice->bDescriptorFails)
            return USB_STATUS_FAILURE;
        static const std::uint8_t s_template[USB_DEVICE_DESCRIPTOR_SIZE] = {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 1};
        std::memcpy(d, s_template, USB_DEVICE_DESCRIPTOR_SIZE);
        // The ids go in low byte first: vendor 0x046D is stored as 0x6D, then 0x04.
        d[8] = static_cast<std::uint8_t>(m_pDevice->nVendorId);
        d[9] = static_cast<std::uint8_t>(m_pDevice->nVendorId >> 8);
        d[10] = static_cast<std::uint8_t>(m_pDevice->nProductId);
        d[11] = static_cast<std::uint8_t>(m_pDevice->nProductId >> 8);
        return USB_STATUS_SUCCESS;
    }
    USBSTATUS RequestReset() override { return Alive() ? USB_STATUS_SUCCESS : USB_STATUS_NO_DEVICE; }
    // The four settings are ignored. The claim is read at each call, so a retry succeeds once the
    // other program has let go.
    USBSTATUS Configure(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        if (!Alive() || !m_pDevice->pAdapter)
            return USB_STATUS_FAILURE;
        return m_pBus->IsClaimedElsewhere(m_pDevice) ? USB_STATUS_BUSY : USB_STATUS_SUCCESS;
    }
    USBSTATUS Unconfigure() override { return Alive() ? USB_STATUS_SUCCESS : USB_STATUS_NO_DEVICE; }
    USBSTATUS BindEndpoint(std::uint8_t nEndpoint) override
    {
        // Transfers check only the endpoint and presence before they use pAdapter, so they rely on
        // this test for it being non-null. A second bind replaces the first.
        if (!Alive() || !m_pDevice->pAdapter || (nEndpoint != ADAPTER_EP_OUT && nEndpoint != ADAPTER_EP_IN))
            return USB_STATUS_FAILURE;
        m_nEndpoint = nEndpoint;
        return USB_STATUS_SUCCESS;
    }
    USBSTATUS UnbindEndpoint() override
    {
        m_nEndpoint = 0;
        return USB_STATUS_SUCCESS;
    }

    USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t) override
    {
        // nLength is both the request and the result: it is saved, then zeroed so that the early
        // returns report nothing moved.
        const std::uint32_t nAsked = nLength;
        nLength = 0;
        // This comes before OutFault, so a transfer refused here takes no number and uses up no
        // armed fault.
        if (!Alive() || m_nEndpoint != ADAPTER_EP_OUT)
            return USB_STATUS_NO_DEVICE;
        USBSTATUS status;
        if (OutFault(status))
            return status;
        return Write(pData, nAsked, nLength);
    }

    // On the frame model the run is carried as a host would queue it: transfer i is
    // submitted when transfer i - nDepth completes (the first nDepth at once). Without it,
    // queuing changes no timing, so the transfers go one by one.
    USBSTATUS BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                              std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        const std::shared_ptr<CSimFullSpeedLink> pLink = m_pBus->FullSpeedLink();
        if (!pLink)
            return IUsbHandle::BulkWriteQueued(pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
        // With a depth of 0, done[i - nDepth] would be done[i], an entry that does not exist yet.
        nDepth = std::max<std::uint32_t>(nDepth, 1);
        std::vector<std::chrono::nanoseconds> done;
        done.reserve(nCount);
        const std::chrono::nanoseconds tStart = pLink->Now();
        // The caller's nCompleted is the loop counter, so after an early return it is both the
        // number of finished transfers and the index of the one that failed.
        for (nCompleted = 0; nCompleted < nCount; ++nCompleted) {
            const std::uint32_t i = nCompleted;
            SUsbOutTransfer& t = pTransfers[i];
            t.nMoved = 0;
            // OutFault writes a status only when a fault strikes, so this value stands for the two
            // checks before it.
            t.status = USB_STATUS_NO_DEVICE;
            if (!Alive() || m_nEndpoint != ADAPTER_EP_OUT || OutFault(t.status))
                return t.status;
            // With nDepth 2, transfers 0 and 1 are submitted at tStart, transfer 2 at done[0] and
            // transfer 3 at done[1]. The adapter gets the bytes after the sleep, at the modelled
            // completion and not at submission.
            done.push_back(pLink->Place(t.nLength, i < nDepth ? tStart : done[i - nDepth]));
            pLink->SleepUntil(done.back());
            m_pDevice->pAdapter->HandleOut(static_cast<const std::uint8_t*>(t.pData), t.nLength);
            t.nMoved = t.nLength;
            t.status = USB_STATUS_SUCCESS;
        }
        return USB_STATUS_SUCCESS;
    }

    USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t) override
    {
        return ReadIn(pBuffer, nLength, true);
    }

    // On the frame model a mixed run is carried as BulkWriteQueued's: transfer i is
    // submitted when transfer i - nDepth completes, one marked bAfterAll only when the one
    // before it has (they complete in order); IN transfers share the frames with OUT ones.
    // A transfer that fails ends the run there: nothing behind it reaches the adapter.
    USBSTATUS BulkRunQueued(IUsbHandle& inPipe, SUsbTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                            std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        const std::shared_ptr<CSimFullSpeedLink> pLink = m_pBus->FullSpeedLink();
        auto* pIn = dynamic_cast<CSimHandle*>(&inPipe);
        // The loop below calls ReadIn on the other handle, so an inPipe of another class is left
        // to the base class too.
        if (!pLink || pIn == nullptr)
            return IUsbHandle::BulkRunQueued(inPipe, pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
        nDepth = std::max<std::uint32_t>(nDepth, 1);
        std::vector<std::chrono::nanoseconds> done;
        done.reserve(nCount);
        const std::chrono::nanoseconds tStart = pLink->Now();
        for (nCompleted = 0; nCompleted < nCount; ++nCompleted) {
            const std::uint32_t i = nCompleted;
            SUsbTransfer& t = pTransfers[i];
            std::chrono::nanoseconds tSubmit = i < nDepth ? tStart : done[i - nDepth];
            // With nDepth 4, transfer 2 would be submitted at tStart; marked bAfterAll it waits
            // for done[1].
            if (t.bAfterAll && i > 0)
                tSubmit = std::max(tSubmit, done[i - 1]);
            t.nMoved = 0;
            if (t.bIn) {
                t.nMoved = t.nLength;
                // No delay inside ReadIn: the time is booked by Place below, and applying it here
                // would charge the transfer twice.
                t.status = pIn->ReadIn(t.pData, t.nMoved, false);
            } else {
                t.status = USB_STATUS_NO_DEVICE;
                if (Alive() && m_nEndpoint == ADAPTER_EP_OUT && !OutFault(t.status)) {
                    m_pDevice->pAdapter->HandleOut(static_cast<const std::uint8_t*>(t.pData), t.nLength);
                    t.nMoved = t.nLength;
                    t.status = USB_STATUS_SUCCESS;
                }
            }
            // The adapter is called before Place because the size of an IN transfer is known only
            // afterwards. A transfer that ends the run here is never placed and takes no frame
            // time.
            if (const USBSTATUS status = RunTransferOutcome(t); status != USB_STATUS_SUCCESS)
                return status;
            done.push_back(pLink->Place(t.nMoved, tSubmit));
            pLink->SleepUntil(done.back());
        }
        return USB_STATUS_SUCCESS;
    }

private:
    // An IN transfer: the armed faults of the IN pipe, then what the adapter has to send.
    // bDelay: the link's timing is applied here (a single transfer), not by a queued run.
    USBSTATUS ReadIn(void* pBuffer, std::uint32_t& nLength, bool bDelay)
    {
        const std::uint32_t nAsked = nLength;
        nLength = 0;
        if (!Alive() || m_nEndpoint != ADAPTER_EP_IN)
            return USB_STATUS_NO_DEVICE;
        auto* pBytes = static_cast<std::uint8_t*>(pBuffer);
        ESimFault fault;
        // This call takes the transfer's number, so it must run once per IN transfer and after the
        // check above.
        if (m_pBus->NextTransfer(fault, false)) {
            switch (fault) {
            case ESimFault::Fail:
                return USB_STATUS_FAILURE;
            case ESimFault::Timeout:
                return USB_STATUS_TIMEOUT;
            case ESimFault::Unplug:
                // The removal callback runs on this thread, before the read returns. Until the
                // device is plugged in again, Alive is false for each handle that holds it.
                m_pBus->ReportUnplug(m_pDevice);
                return USB_STATUS_NO_DEVICE;
            case ESimFault::ShortRead: {
                // The adapter fills a temporary buffer and only half of what it gave is passed on;
                // the rest is dropped. Of 7 bytes the caller gets 3, and of 1 byte it gets a
                // success with length 0.
                std::vector<std::uint8_t> tmp(nAsked);
                std::uint32_t nGot = 0;
                if (!m_pDevice->pAdapter->HandleIn(tmp.data(), nAsked, nGot))
                    return USB_STATUS_TIMEOUT;
                nLength = nGot / 2;
                std::memcpy(pBytes, tmp.data(), nLength);
                if (bDelay)
                    m_pBus->ApplyDelay(nLength);
                return USB_STATUS_SUCCESS;
            }
            case ESimFault::OverlongRead: {
                // The device sends more than asked: the host fills the buffer and reports overrun.
                std::uint32_t nGot = 0;
                if (!m_pDevice->pAdapter->HandleIn(pBytes, nAsked, nGot))
                    return USB_STATUS_TIMEOUT;
                // The bytes and their count are delivered along with the overflow status, unlike
                // the other failures, which leave the length at 0.
                nLength = nGot;
                if (bDelay)
                    m_pBus->ApplyDelay(nLength);
                return USB_STATUS_OVERFLOW;
            }
            }
        }
        std::uint32_t nGot = 0;
        if (!m_pDevice->pAdapter->HandleIn(pBytes, nAsked, nGot))
            return USB_STATUS_TIMEOUT;  // nothing to send: the host's read runs out
        nLength = nGot;
        if (bDelay)
                    m_pBus->ApplyDelay(nLength);
        return USB_STATUS_SUCCESS;
    }

    // Asks the bus each time, since a plug call on another thread or a fault on another handle can
    // remove the device between transfers.
    bool Alive() const { return m_pDevice && m_pBus->IsPresent(m_pDevice); }

    // Whether the next transfer, an OUT one, is hit by an armed fault, and its status then.
    bool OutFault(USBSTATUS& status)
    {
        ESimFault fault;
        // Asking also counts the transfer, so OutFault must be called exactly once for each OUT
        // transfer.
        if (!m_pBus->NextTransfer(fault, true))
            return false;
        // Short and overlong reads are faults of the IN pipe: an OUT transfer numbered
        // for one goes through untouched.
        switch (fault) {
        case ESimFault::Unplug:
            m_pBus->ReportUnplug(m_pDevice);
            status = USB_STATUS_NO_DEVICE;
            return true;
        case ESimFault::Timeout:
            status = USB_STATUS_TIMEOUT;
            return true;
        case ESimFault::Fail:
            status = USB_STATUS_FAILURE;
            return true;
        case ESimFault::ShortRead:
        case ESimFault::OverlongRead:
            break;
        }
        return false;
    }

    USBSTATUS Write(const void* pData, std::uint32_t nAsked, std::uint32_t& nLength)
    {
        // Runs only after OutFault let the transfer through. The adapter takes the whole buffer,
        // so the moved length is the asked one, and the delay then holds the caller for the link
        // time.
        m_pDevice->pAdapter->HandleOut(static_cast<const std::uint8_t*>(pData), nAsked);
        nLength = nAsked;
        m_pBus->ApplyDelay(nAsked);
        return USB_STATUS_SUCCESS;
    }

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<SSimDevice> m_pDevice;
    std::uint8_t m_nEndpoint = 0;
};

} // namespace

CSimBus::CSimBus() = default;

std::shared_ptr<CSimAdapter> CSimBus::AddAdapter(std::shared_ptr<CSimAdapter> pAdapter)
{
    // The caller can pass an adapter it has set up, or none and use the one returned. The device
    // counts as present at once, with no hotplug event.
    if (!pAdapter)
        pAdapter = std::make_shared<CSimAdapter>();
    auto pDevice = std::make_shared<SSimDevice>();
    pDevice->nVendorId = AdapterVendorId();
    pDevice->nProductId = AdapterProductId();
    pDevice->pAdapter = pAdapter;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(pDevice);
    return pAdapter;
}

void CSimBus::AddOtherDevice(std::uint16_t nVendorId, std::uint16_t nProductId, bool bDescriptorFails)
{
    auto pDevice = std::make_shared<SSimDevice>();
    pDevice->nVendorId = nVendorId;
    pDevice->nProductId = nProductId;
    pDevice->bDescriptorFails = bDescriptorFails;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(pDevice);
}

std::shared_ptr<CSimAdapter> CSimBus::Adapter() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Presence is not checked, so an adapter that is pulled out can still be reached here.
    for (const auto& p : m_devices) {
        if (p->pAdapter)
            return p->pAdapter;
    }
    return nullptr;
}

void CSimBus::SetHotplugCallback(HotplugCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);
}

// Call this without holding m_mutex: it locks the mutex itself, and std::mutex is not recursive.
// The callback is copied and run unlocked, so it may call back into the bus.
void CSimBus::Notify(bool bArrived, bool bIsAdapter)
{
    qCDebug(lcSim, "%s %s", bIsAdapter ? "adapter" : "other device", bArrived ? "plugged in" : "pulled out");
    HotplugCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        callback = m_callback;
    }
    if (callback)
        callback(bArrived, bIsAdapter);
}

namespace {

// Changes the presence of the first device of the kind; true when it changed.
bool SetPresence(std::vector<std::shared_ptr<SSimDevice>>& devices, bool bAdapter, bool bPresent)
{
    for (auto& p : devices) {
        if ((p->pAdapter != nullptr) == bAdapter) {
            const bool bChanged = p->bPresent != bPresent;
            p->bPresent = bPresent;
            return bChanged;
        }
    }
    // No device of the kind counts as no change.
    return false;
}

} // namespace

void CSimBus::PlugAdapter()
{
    {
        // The inner block ends the lock before Notify takes it again. The event goes out at each
        // call, even if the adapter was already present.
        std::lock_guard<std::mutex> lock(m_mutex);
        SetPresence(m_devices, true, true);
    }
    Notify(true, true);
}

void CSimBus::UnplugAdapter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SetPresence(m_devices, true, false);
    }
    Notify(false, true);
}

void CSimBus::PlugOtherDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first false selects the earliest added device whose pAdapter is null.
        SetPresence(m_devices, false, true);
    }
    Notify(true, false);
}

void CSimBus::UnplugOtherDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SetPresence(m_devices, false, false);
    }
    Notify(false, false);
}

void CSimBus::SetAdapterClaimedElsewhere(bool bClaimed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Marks each adapter on the bus, not just the first. Only Configure looks at the flag, so a
    // handle that is already configured goes on transferring.
    for (auto& p : m_devices) {
        if (p->pAdapter)
            p->bClaimedElsewhere = bClaimed;
    }
}

bool CSimBus::IsClaimedElsewhere(const std::shared_ptr<SSimDevice>& pDevice) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return pDevice->bClaimedElsewhere;
}

void CSimBus::ArmFault(ESimFault fault, std::uint32_t k)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored as an absolute number: after 5 transfers, k = 1 strikes number 6. All handles of the
    // bus share the count, so another handle's transfer may be the one hit.
    m_faults.emplace_back(m_nTransfers + k, fault);
}

void CSimBus::DisarmFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the waiting faults go; the transfer and struck counters keep their values.
    m_faults.clear();
}

std::uint64_t CSimBus::TakeLongestTransferNanos()
{
    // Reading and resetting in one step loses no value that a transfer stores in between.
    return m_nLongestTransferNanos.exchange(0);
}

std::uint32_t CSimBus::TransferCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTransfers;
}

void CSimBus::SetLinkDelay(std::uint32_t nMicrosPerTransfer, std::uint32_t nNanosPerByte)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nMicrosPerTransfer = nMicrosPerTransfer;
    m_nNanosPerByte = nNanosPerByte;
}

bool CSimBus::NextTransfer(ESimFault& fault, bool bOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nTransfers;
    // One fault at most per transfer: of two armed at the same number the first is taken, and the
    // other stays in the list while the count moves past it.
    auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const auto& f) { return f.first == m_nTransfers; });
    if (it == m_faults.end())
        return false;
    fault = it->second;
    // A fault is used up when its number comes, even a read fault that falls on an OUT transfer
    // and is not counted as struck.
    m_faults.erase(it);
    const bool bReadFault = fault == ESimFault::ShortRead || fault == ESimFault::OverlongRead;
    if (!(bOut && bReadFault))
        ++m_nFaultsStruck;
    return true;
}

std::uint32_t CSimBus::FaultsStruck() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFaultsStruck;
}

void CSimBus::SetFullSpeedLink(std::shared_ptr<CSimFullSpeedLink> pLink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLink = std::move(pLink);
}

std::shared_ptr<CSimFullSpeedLink> CSimBus::FullSpeedLink() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pLink;
}

void CSimBus::ApplyDelay(std::uint32_t nBytes) const
{
    std::uint64_t nNanos;
    std::shared_ptr<CSimFullSpeedLink> pLink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pLink = m_pLink;
        // At 125 microseconds per transfer and 10 ns per byte, 64 bytes give 125000 + 640 = 125640
        // ns. The factors are widened first, as the products can exceed 32 bits.
        nNanos = std::uint64_t(m_nMicrosPerTransfer) * 1000 + std::uint64_t(m_nNanosPerByte) * nBytes;
    }
    // This path returns before the measurement below, so TakeLongestTransferNanos covers only the
    // plain delays.
    if (pLink) {
        pLink->Carry(nBytes);
        return;
    }
    if (nNanos == 0)
        return;
    // Sleep most of it and spin the rest: a plain sleep overshoots by tens of microseconds,
    // which would make the link model slower than the figures it is given.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nNanos);
    // A delay of 500000 ns sleeps for 350000 and spins through the rest; one of 200000 or less
    // only spins.
    if (nNanos > 200000)
        std::this_thread::sleep_for(std::chrono::nanoseconds(nNanos - 150000));
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // How long the slowest transfer really took: on a busy machine a sleep can end late.
    const auto nTook = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - deadline).count() + static_cast<long long>(nNanos);
    // nTook is the nominal delay plus the overshoot: 125640 ns ending 5000 late gives 130640. A
    // failed exchange reloads nSeen, so the loop ends once this value is stored or another
    // thread's is at least as large.
    std::uint64_t nSeen = m_nLongestTransferNanos.load();
    while (static_cast<std::uint64_t>(nTook) > nSeen && !m_nLongestTransferNanos.compare_exchange_weak(nSeen, nTook)) {
    }
}

// Marks the very device the transfer ran on, where UnplugAdapter takes the first adapter in the
// list.
void CSimBus::ReportUnplug(const std::shared_ptr<SSimDevice>& pDevice)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pDevice->bPresent = false;
    }
    Notify(false, pDevice->pAdapter != nullptr);
}

bool CSimBus::IsPresent(const std::shared_ptr<SSimDevice>& pDevice) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return pDevice->bPresent;
}

// Indices count present devices only: with the first of three pulled out, the second becomes index
// 0. The caller owns the list and gives it back through DestroyDeviceList.
HDEVLIST CSimBus::CreateDeviceList()
{
    auto* pList = new CSimDeviceList;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& p : m_devices) {
        if (p->bPresent)
            pList->devices.push_back(p);
    }
    return pList;
}

void CSimBus::DestroyDeviceList(HDEVLIST hList)
{
    delete hList;
}

std::unique_ptr<IUsbHandle> CSimBus::CreateHandle()
{
    // The bus must itself be owned by a shared_ptr, or shared_from_this throws.
    return std::make_unique<CSimHandle>(shared_from_this());
}

std::vector<SUsbDeviceInfo> CSimBus::ListDevices()
{
    std::vector<SUsbDeviceInfo> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint8_t nAddress = 1;
    for (const auto& p : m_devices) {
        if (!p->bPresent)
            continue;
        SUsbDeviceInfo info;
        info.nVendorId = p->nVendorId;
        info.nProductId = p->nProductId;
        info.nBus = 1;
        // Addresses number the present devices from 1 in list order, so pulling one out moves
        // those behind it down by one.
        info.nAddress = nAddress++;
        info.strDescription = p->pAdapter ? "simulated adapter" : "simulated device";
        out.push_back(info);
    }
    return out;
}
