/*
 * Puts the transport interface on top of libusb. The transport owns the libusb context and hands
 * out device lists and handles; a handle opens an entry of a list, claims an interface in
 * Configure, is bound to an endpoint and then moves data, either one blocking transfer at a time
 * or as a queued run. Handles opened on the same entry of one list share one libusb handle and its
 * claim state. Every handle also holds the transport, so the context outlives the devices opened
 * through it. libusb errors leave here translated by StatusFromLibusb.
 */
#include "usb/LibusbTransport.h"

#include "platform/Logging.h"
#include "usb/LibusbQueuedWrites.h"
#include "usb/SetupDoctor.h"

#include <libusb.h>

#include <algorithm>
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
        // The claim is given back while the handle is still open, since libusb needs the handle to
        // release it.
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

// Owns the array libusb returned, so an index means the same device for as long as the list lives.
// It remembers open devices without keeping them open.
class CLibusbDeviceList : public CUsbDeviceListBase
{
public:
    CLibusbDeviceList(libusb_device** ppDevices, std::size_t nCount)
        : m_ppDevices(ppDevices), m_nCount(nCount), m_open(nCount)
    {
    }
    // The 1 also drops the list's reference on each device. An open handle holds a reference of
    // its own, so a device opened from the list stays usable after the list is destroyed.
    ~CLibusbDeviceList() override { libusb_free_device_list(m_ppDevices, 1); }
    CLibusbDeviceList(const CLibusbDeviceList&) = delete;
    CLibusbDeviceList& operator=(const CLibusbDeviceList&) = delete;

    // The open handle on entry nIndex, opening the device if no handle of this list holds it.
    USBSTATUS Acquire(std::uint32_t nIndex, std::shared_ptr<CLibusbOpenDevice>& pOut)
    {
        if (nIndex >= m_nCount)
            return USB_STATUS_NO_DEVICE;
        // Held across both the lookup and the open, so that two threads asking for the same entry
        // cannot each open it and end up with separate handles.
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
    // One per list entry. Being weak, an entry expires when the last handle lets go, and the next
    // Acquire opens the device afresh.
    std::vector<std::weak_ptr<CLibusbOpenDevice>> m_open;
};

class CLibusbHandle : public IUsbHandle
{
public:
    explicit CLibusbHandle(std::shared_ptr<CLibusbTransport> pTransport) : m_pTransport(std::move(pTransport)) {}

    USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) override
    {
        // An instance that is already open must be closed first; replacing it here would silently
        // drop its share of the device.
        if (m_pDevice)
            return USB_STATUS_BUSY;
        // A null list, or one made by another back end, casts to null and is answered as no
        // device.
        auto* pList = dynamic_cast<CLibusbDeviceList*>(hList);
        if (pList == nullptr)
            return USB_STATUS_NO_DEVICE;
        return pList->Acquire(nIndex, m_pDevice);
    }

    void CloseInstance() override
    {
        // Endpoint 0 stands for "none bound", so transfers are refused until BindEndpoint is
        // called again.
        m_nEndpoint = 0;
        // Closes the libusb handle, and releases its interface, only if no other handle still
        // shares the device.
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
        // Rebuilds the descriptor byte by byte as it looks on the wire. libusb gives the 16-bit
        // fields in host order, so each is split low byte first: a bcdUSB of 0x0200 becomes d[2] =
        // 0x00 and d[3] = 0x02.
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
        // If the device comes back changed and has to be enumerated again, libusb answers
        // NOT_FOUND, which reaches the caller as USB_STATUS_NO_DEVICE; the handle must then be
        // closed and the device looked up anew.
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
        // Copied out because the descriptor is freed on the next line. Index and value differ:
        // index 0 commonly names the configuration whose value is 1.
        const int nWanted = pConfig->bConfigurationValue;
        libusb_free_config_descriptor(pConfig);

        // libusb reports 0 for an unconfigured device, which then differs from the wanted value
        // and gets configured.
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

        // The claim and the fields describing it change together under this lock, as the other
        // handles on the device read them in Unconfigure.
        std::lock_guard<std::mutex> lock(m_pDevice->m_mutex);
        libusb_set_auto_detach_kernel_driver(pHandle, 1);  // not supported everywhere; harmless then
        nResult = libusb_claim_interface(pHandle, static_cast<int>(nInterface));
        if (nResult != LIBUSB_SUCCESS)
            return CLibusbTransport::StatusFromLibusb(nResult);
        m_pDevice->m_bClaimed = true;
        m_pDevice->m_nInterface = static_cast<int>(nInterface);
        nResult = libusb_set_interface_alt_setting(pHandle, static_cast<int>(nInterface), static_cast<int>(nAltSetting));
        if (nResult != LIBUSB_SUCCESS) {
            // Undoes the claim, so that a failed Configure does not leave the interface held with
            // the wrong alternate setting.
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
        // Nothing claimed counts as success, so a second call, or one from another handle sharing
        // the device, does no harm.
        if (!m_pDevice->m_bClaimed)
            return USB_STATUS_SUCCESS;
        // Cleared before the release and whatever its result, so the destructor does not release
        // the interface a second time.
        m_pDevice->m_bClaimed = false;
        return CLibusbTransport::StatusFromLibusb(libusb_release_interface(m_pDevice->Handle(), m_pDevice->m_nInterface));
    }

    USBSTATUS BindEndpoint(std::uint8_t nEndpoint) override
    {
        if (!m_pDevice)
            return USB_STATUS_FAILURE;
        // Just recorded, not checked against the device. The direction bit is compared when a
        // transfer starts: 0x81 has bit 0x80 set and is good for reads, 0x01 for writes.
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

    // A ring of queued writes on libusb's asynchronous interface (usb/LibusbQueuedWrites.h).
    USBSTATUS BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                              std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        return RunLibusbQueuedWrites(Target(), pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
    }

    // The same ring for a mixed run; the IN transfers go to inPipe's endpoint, which must
    // be a handle of this back end on the same device.
    USBSTATUS BulkRunQueued(IUsbHandle& inPipe, SUsbTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                            std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        auto* pIn = dynamic_cast<CLibusbHandle*>(&inPipe);
        // A pipe of another back end cannot join the libusb ring, so the run is left to the base
        // class.
        if (pIn == nullptr)
            return IUsbHandle::BulkRunQueued(inPipe, pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
        SLibusbQueuedTarget target = Target();
        // On a different device nEndpointIn stays 0. Lacking the IN bit, it makes a run with IN
        // transfers fail before anything is submitted, while a run of OUT transfers alone still
        // goes out.
        if (pIn->m_pDevice == m_pDevice)
            target.nEndpointIn = pIn->m_nEndpoint;
        return RunLibusbQueuedTransfers(target, pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
    }

private:
    // With no device open, pHandle stays null and the queued run refuses to start, so the callers
    // need no check of their own.
    SLibusbQueuedTarget Target() const
    {
        SLibusbQueuedTarget target;
        target.pContext = m_pTransport->Context();
        target.nEndpoint = m_nEndpoint;
        if (m_pDevice) {
            target.pHandle = m_pDevice->Handle();
            // A plain pointer will do: the target is used just during the call, while m_pDevice
            // keeps the device alive.
            CLibusbOpenDevice* pDevice = m_pDevice.get();
            target.keepAbandoned = [pDevice](std::shared_ptr<void> pRun) { pDevice->KeepAbandoned(std::move(pRun)); };
        }
        return target;
    }

    USBSTATUS Transfer(bool bIn, void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs)
    {
        const std::uint32_t nAsked = nLength;
        // nLength is the size asked for on entry and the bytes moved on return; zeroed first, it
        // is right for a refused call too.
        nLength = 0;
        const bool bEndpointIn = (m_nEndpoint & LIBUSB_ENDPOINT_IN) != 0;
        // Reading through an OUT endpoint or writing through an IN one is refused here. libusb
        // takes the length as an int, hence the upper limit.
        if (!m_pDevice || m_nEndpoint == 0 || bEndpointIn != bIn || nAsked > INT_MAX)
            return USB_STATUS_FAILURE;
        int nMoved = 0;
        // libusb cancels a timed-out transfer and returns only once the cancellation is done,
        // so the buffer is free again whatever the result.
        const int nResult = libusb_bulk_transfer(m_pDevice->Handle(), m_nEndpoint, static_cast<unsigned char*>(pBuffer),
                                                 static_cast<int>(nAsked), &nMoved, nTimeoutMs);
        // Set on failure as well, since part of the data may have moved: 512 bytes asked for and
        // 64 moved before the time-out gives 64 with USB_STATUS_TIMEOUT.
        nLength = nMoved < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(nMoved), nAsked);
        return CLibusbTransport::StatusFromLibusb(nResult);
    }

    // Must stay declared before m_pDevice. Members are destroyed in reverse order, so the device
    // is closed before the last hold on the context can go.
    std::shared_ptr<CLibusbTransport> m_pTransport;  // keeps the context alive past the handle
    std::shared_ptr<CLibusbOpenDevice> m_pDevice;
    std::uint8_t m_nEndpoint = 0;
};

} // namespace

CLibusbTransport::CLibusbTransport()
{
    const int nResult = libusb_init(&m_pContext);
    if (nResult != LIBUSB_SUCCESS) {
        // A null context marks the transport as unusable. The methods that list devices test for
        // it, because libusb would take null to mean its default context.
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

// Maps both results and errors. Several libusb calls return a positive count, so anything above 0
// is success; negative codes without a case of their own, such as a stalled pipe, become
// USB_STATUS_FAILURE.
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

// Null means the listing failed. A machine with no devices still gets a list, with no entries, and
// the caller gives either back through DestroyDeviceList.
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
    // Needs the transport to be owned by a shared_ptr already; shared_from_this throws otherwise.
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
        // A device whose descriptor cannot be read is still listed, with the IDs left at their
        // defaults.
        if (libusb_get_device_descriptor(pDevice, &desc) == LIBUSB_SUCCESS) {
            info.nVendorId = desc.idVendor;
            info.nProductId = desc.idProduct;
        }
        info.nBus = libusb_get_bus_number(pDevice);
        info.nAddress = libusb_get_device_address(pDevice);
        libusb_device_handle* pHandle = nullptr;
        // Opens the device briefly just to learn whether this process may; the status is kept and
        // the handle closed at once. On failure pHandle stays null and there is nothing to close.
        info.openStatus = StatusFromLibusb(libusb_open(pDevice, &pHandle));
        if (pHandle != nullptr)
            libusb_close(pHandle);
        out.push_back(info);
    }
    // Comes after the loop because the device pointers in it are borrowed from the list.
    libusb_free_device_list(ppDevices, 1);
    return out;
}

QString LibusbVersionText()
{
    const libusb_version* pVersion = libusb_get_version();
    QString strVersion = QStringLiteral("%1.%2.%3").arg(pVersion->major).arg(pVersion->minor).arg(pVersion->micro);
    // The release-candidate suffix is appended as it stands, so version 1.0.26 with an empty one
    // reads "1.0.26".
    if (pVersion->rc != nullptr)
        strVersion += QString::fromUtf8(pVersion->rc);
    return strVersion;
}

// Uses a short-lived context of its own, so it works without a transport. The version is filled in
// first and is reported even when initialising fails; the two flags then keep their defaults.
SUsbStackInfo ProbeLibusbStack()
{
    SUsbStackInfo info;
    info.strVersion = QStringLiteral("libusb ") + LibusbVersionText();
    libusb_context* pContext = nullptr;
    if (libusb_init(&pContext) != LIBUSB_SUCCESS)
        return info;
    info.bInitialised = true;
    // Asked while the context exists, as libusb wants capabilities queried after initialisation.
    info.bHotplug = libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
    libusb_exit(pContext);
    return info;
}
