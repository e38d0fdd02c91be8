// umockdev pulls in GLib, whose headers use the names Qt's keywords take over: before Qt.
#include <umockdev.h>

#include "tests/usb/UsbTestbed.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Four hex digits, low byte first, as USB descriptors store 16-bit fields: 0x1234 gives "3412".
// The fifth char holds the terminator.
std::string Hex16(std::uint16_t v)
{
    char buf[5];
    std::snprintf(buf, sizeof buf, "%02x%02x", v & 0xFF, v >> 8);
    return buf;
}

// The number is padded to three digits: device 7 is /dev/bus/usb/001/007. Record writes the same
// name in its N and DEVNAME lines, and the ioctl handler is attached by it, so the two must agree.
std::string DevNode(int nDevNum)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "/dev/bus/usb/001/%03d", nDevNum);
    return buf;
}

// Must match the P line of Record, which leaves out /sys. The number is not padded here: device 7
// ends in usb1-7.
std::string SysPath(int nDevNum)
{
    return "/sys/devices/emu-usb1-" + std::to_string(nDevNum);
}

// Describes a device in umockdev's text format: P is the sysfs path, N the device node, E a udev
// property, A a text attribute and H a binary one in hex. bAdapter picks the descriptors that
// libusb will read.
std::string Record(int nDevNum, std::uint16_t nVendorId, std::uint16_t nProductId, bool bAdapter)
{
    char num[8];
    std::snprintf(num, sizeof num, "%03d", nDevNum);
    const std::string strDevice = "12010002" + std::string(bAdapter ? "ff" : "00") + "000040" + Hex16(nVendorId)
        + Hex16(nProductId) + "0001000000" + "01";
    // The adapter: interface 0 of class 0xff with bulk OUT 0x0E and bulk IN 0x8F of 512
    // bytes. Another device: one HID interface with an interrupt IN endpoint.
    const std::string strConfig = bAdapter
        ? "0902200001010080320904000002ff00000007050e0200020007058f02000200"
        : "09021900010100a0320904000001030102000705810308000a";
    // The doubled backslash in the A lines leaves a literal \n in the text, which umockdev turns
    // into the newline that ends a sysfs attribute; the plain \n ends the line of the record.
    return "P: /devices/emu-usb1-" + std::to_string(nDevNum) + "\n"
        + "N: bus/usb/001/" + num + "\n"
        + "E: SUBSYSTEM=usb\n"
        + "E: DEVTYPE=usb_device\n"
        + "E: DEVNAME=/dev/bus/usb/001/" + num + "\n"
        + "E: BUSNUM=001\n"
        + "E: DEVNUM=" + num + "\n"
        + "A: busnum=1\\n\n"
        + "A: devnum=" + std::to_string(nDevNum) + "\\n\n"
        + "A: speed=480\\n\n"
        + "A: bConfigurationValue=1\\n\n"
        + "H: descriptors=" + strDevice + strConfig + "\n";
}

// pUser is the CUrbAdapter given when the signal was connected. TRUE tells umockdev that the
// request has been dealt with.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* pClient, gpointer pUser)
{
    return static_cast<CUrbAdapter*>(pUser)->OnIoctl(pClient) ? TRUE : FALSE;
}

// Reads the unsigned int an ioctl's argument points to.
unsigned ArgUInt(UMockdevIoctlData* pArg)
{
    // The resolved data is released on return, after the value has been read from it. An argument
    // that cannot be resolved gives all ones.
    g_autoptr(UMockdevIoctlData) pData = umockdev_ioctl_data_resolve(pArg, 0, sizeof(unsigned), nullptr);
    return pData ? *reinterpret_cast<unsigned*>(pData->data) : ~0u;
}

} // namespace

CUrbAdapter::CUrbAdapter(std::shared_ptr<CSimAdapter> pSim) : m_pSim(std::move(pSim))
{
}

// A URB in either queue carries one reference owned by this object, given up here if the client
// did not reap it.
CUrbAdapter::~CUrbAdapter()
{
    for (UMockdevIoctlData* p : m_flying)
        umockdev_ioctl_data_unref(p);
    for (UMockdevIoctlData* p : m_ready)
        umockdev_ioctl_data_unref(p);
}

// Plays the kernel's side of usbdevfs for one device. A URB goes from SubmitLocked to m_flying if
// it has to wait, then through CompleteLocked to m_ready, where a reap collects it. The mutex is
// held throughout, which the methods ending in Locked rely on, and each path completes the
// client's request once.
bool CUrbAdapter::OnIoctl(UMockdevIoctlClient* pClient)
{
    const unsigned long nRequest = umockdev_ioctl_client_get_request(pClient);
    UMockdevIoctlData* pArg = umockdev_ioctl_client_get_arg(pClient);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Done before the request is looked at, so that a reap can already collect a URB that falls
    // due now.
    PaceLocked();

    // Reaping still works after a disconnect, so that libusb collects what was in flight.
    if (m_bGone && nRequest != USBDEVFS_REAPURBNDELAY && nRequest != USBDEVFS_REAPURB
        && nRequest != USBDEVFS_DISCARDURB) {
        umockdev_ioctl_client_complete(pClient, -1, ENODEV);
        return true;
    }

    switch (nRequest) {
    case USBDEVFS_GET_CAPABILITIES: {
        g_autoptr(UMockdevIoctlData) pData = umockdev_ioctl_data_resolve(pArg, 0, sizeof(guint32), nullptr);
        *reinterpret_cast<guint32*>(pData->data) = USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_BULK_CONTINUATION
            | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
        // libusb asks for the capabilities when it opens a device, which makes this request a
        // count of opens.
        ++m_nOpens;
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    }
    case USBDEVFS_SETCONFIGURATION:
        ++m_nConfigurationsSet;
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    case USBDEVFS_CLAIMINTERFACE:
        if (m_bClaimBusy) {
            umockdev_ioctl_client_complete(pClient, -1, EBUSY);
            return true;
        }
        m_claimed.insert(ArgUInt(pArg));
        m_interfaceRequests.push_back("claim " + std::to_string(ArgUInt(pArg)));
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    // Detaches a kernel driver and claims in one request. It is logged with the same text as a
    // plain claim, so a test need not know which of the two libusb chose.
    case USBDEVFS_DISCONNECT_CLAIM: {
        if (m_bClaimBusy) {
            umockdev_ioctl_client_complete(pClient, -1, EBUSY);
            return true;
        }
        g_autoptr(UMockdevIoctlData) pData =
            umockdev_ioctl_data_resolve(pArg, 0, sizeof(usbdevfs_disconnect_claim), nullptr);
        const unsigned nInterface = reinterpret_cast<usbdevfs_disconnect_claim*>(pData->data)->interface;
        m_claimed.insert(nInterface);
        m_interfaceRequests.push_back("claim " + std::to_string(nInterface));
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    }
    case USBDEVFS_RELEASEINTERFACE:
        // Releasing an interface that was not claimed changes nothing in the set and still
        // succeeds.
        m_claimed.erase(ArgUInt(pArg));
        m_interfaceRequests.push_back("release " + std::to_string(ArgUInt(pArg)));
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    case USBDEVFS_SETINTERFACE: {
        g_autoptr(UMockdevIoctlData) pData =
            umockdev_ioctl_data_resolve(pArg, 0, sizeof(usbdevfs_setinterface), nullptr);
        const auto* pSetting = reinterpret_cast<usbdevfs_setinterface*>(pData->data);
        m_settings.emplace_back(pSetting->interface, pSetting->altsetting);
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    }
    // Counted and logged in line with claims and releases, so that a test can check their order.
    // Claims and queued URBs stay as they are.
    case USBDEVFS_RESET:
        ++m_nResets;
        m_interfaceRequests.push_back("reset");
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    case USBDEVFS_SUBMITURB:
        SubmitLocked(pClient, pArg);
        return true;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // Armed failures come before the queue is touched, so finished URBs are kept: after
        // FailReaps(2) two reaps get EIO and the third gets the first URB.
        if (m_nReapsToFail > 0) {
            --m_nReapsToFail;
            ++m_nFailedReaps;
            umockdev_ioctl_client_complete(pClient, -1, EIO);
            return true;
        }
        // The blocking form gets EAGAIN too, since waiting here would hold the mutex that a later
        // submit needs.
        if (m_ready.empty()) {
            umockdev_ioctl_client_complete(pClient, -1, EAGAIN);
            return true;
        }
        UMockdevIoctlData* pUrbData = m_ready.front();
        m_ready.pop_front();
        g_autoptr(UMockdevIoctlData) pPtr = umockdev_ioctl_data_resolve(pArg, 0, sizeof(gpointer), nullptr);
        // Hangs the URB on the reply, so that its status, length and data travel back with it. The
        // queue's own reference can then go.
        umockdev_ioctl_data_set_ptr(pPtr, 0, pUrbData);
        umockdev_ioctl_data_unref(pUrbData);
        umockdev_ioctl_client_complete(pClient, 0, 0);
        return true;
    }
    case USBDEVFS_DISCARDURB: {
        // The argument is the URB's address in the client.
        const gulong nAddress = *reinterpret_cast<gulong*>(pArg->data);
        // Only waiting URBs can be discarded. One that has already completed is not found and gets
        // EINVAL, as from the kernel; the client then reaps it normally.
        for (auto it = m_flying.begin(); it != m_flying.end(); ++it) {
            if ((*it)->client_addr == nAddress) {
                UMockdevIoctlData* pUrbData = *it;
                m_flying.erase(it);
                // A discarded URB is still owed to the client: it is queued with -ENOENT, which
                // libusb reads as cancelled.
                CompleteLocked(pUrbData, -ENOENT, 0);
                umockdev_ioctl_client_complete(pClient, 0, 0);
                return true;
            }
        }
        umockdev_ioctl_client_complete(pClient, -1, EINVAL);
        return true;
    }
    default:
        umockdev_ioctl_client_complete(pClient, -1, ENOTTY);
        return true;
    }
}

// Ends in one of three ways: the URB is completed at once, waits in m_flying, or is refused with
// EINVAL and released. A transfer fault is no refusal: the submit succeeds and the error comes
// with the reap.
void CUrbAdapter::SubmitLocked(UMockdevIoctlClient* pClient, UMockdevIoctlData* pArg)
{
    UMockdevIoctlData* pUrbData = umockdev_ioctl_data_resolve(pArg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* pUrb = reinterpret_cast<usbdevfs_urb*>(pUrbData->data);
    // Points pUrb->buffer at a local copy that goes back to the client with the URB.
    g_autoptr(UMockdevIoctlData) pBuffer =
        umockdev_ioctl_data_resolve(pUrbData, offsetof(usbdevfs_urb, buffer), pUrb->buffer_length, nullptr);
    // Logged before the checks, so Urbs() also lists refused submits.
    m_urbs.push_back({pUrb->endpoint, pUrb->buffer_length});

    // A device without a simulator behind it takes no bulk transfers. A missing buffer is accepted
    // only for a length of zero.
    if (pUrb->type != USBDEVFS_URB_TYPE_BULK || !m_pSim || (pUrb->buffer_length > 0 && !pBuffer)) {
        umockdev_ioctl_data_unref(pUrbData);
        umockdev_ioctl_client_complete(pClient, -1, EINVAL);
        return;
    }
    auto* pBytes = static_cast<std::uint8_t*>(pUrb->buffer);
    const auto nLength = static_cast<std::uint32_t>(pUrb->buffer_length);
    // Counts down to the armed URB: with 3 armed, two pass and the third fails. At 0 the count is
    // spent and the test is skipped. The failing URB's data does not reach the simulator, and
    // later OUT URBs wait as on a halted endpoint.
    if (pUrb->endpoint == 0x0E && m_nOutUntilFault > 0 && --m_nOutUntilFault == 0) {
        CompleteLocked(pUrbData, m_nFaultStatus, 0);
        m_bOutHalted = true;
    } else if (pUrb->endpoint == 0x0E && (m_bOutHalted || m_bPacing)) {
        // A default time point means the clock has not started. The first OUT URB starts it, so
        // time spent before that submit does not count towards the gap.
        if (m_bPacing && m_tNextPaced == std::chrono::steady_clock::time_point())
            m_tNextPaced = std::chrono::steady_clock::now() + m_gap;
        m_flying.push_back(pUrbData);
    } else if (pUrb->endpoint == 0x0E) {
        m_pSim->HandleOut(pBytes, nLength);
        CompleteLocked(pUrbData, 0, pUrb->buffer_length);
    } else if (pUrb->endpoint == 0x8F && m_nInUntilFault > 0 && --m_nInUntilFault == 0) {
        // The failed read uses up the answer that was waiting; otherwise the next read would get
        // it in place of its own.
        std::vector<std::uint8_t> lost(m_pSim->PendingIn());
        std::uint32_t nLost = 0;
        m_pSim->HandleIn(lost.data(), static_cast<std::uint32_t>(lost.size()), nLost);
        CompleteLocked(pUrbData, m_nInFaultStatus, 0);
    } else if (pUrb->endpoint == 0x8F) {
        std::uint32_t nGot = 0;
        if (m_pSim->HandleIn(pBytes, nLength, nGot)) {
            // More than the URB can hold: the host keeps what fits and reports the overrun;
            // the rest of the answer is lost.
            int nStatus = 0;
            // If 4 bytes are left once the URB is full, they are read into a scratch buffer and
            // thrown away, so the next read starts with a new answer.
            if (m_pSim->PendingIn() > 0) {
                nStatus = -EOVERFLOW;
                std::vector<std::uint8_t> rest(m_pSim->PendingIn());
                std::uint32_t nDropped = 0;
                m_pSim->HandleIn(rest.data(), static_cast<std::uint32_t>(rest.size()), nDropped);
            }
            CompleteLocked(pUrbData, nStatus, static_cast<int>(nGot));
        } else {
            m_flying.push_back(pUrbData);  // the device has nothing to say: the host waits
        }
    } else {
        umockdev_ioctl_data_unref(pUrbData);
        umockdev_ioctl_client_complete(pClient, -1, EINVAL);
        return;
    }
    umockdev_ioctl_client_complete(pClient, 0, 0);
}

// Takes over the caller's reference and passes it to m_ready. The URB must not be in m_flying any
// more, or it would be released twice. Reaps follow the order of these calls.
void CUrbAdapter::CompleteLocked(UMockdevIoctlData* pUrbData, int nStatus, int nActual)
{
    auto* pUrb = reinterpret_cast<usbdevfs_urb*>(pUrbData->data);
    pUrb->status = nStatus;
    pUrb->actual_length = nActual;
    m_ready.push_back(pUrbData);
}

// Completes the oldest waiting OUT URB when its time has come. Runs at every request, and
// libusb asks to reap over and over while it waits.
void CUrbAdapter::PaceLocked()
{
    // Once the allowed number has completed, the remaining OUT URBs stay in flight: PaceOutUrbs(2,
    // gap) with five submitted leaves three waiting.
    if (!m_bPacing || m_nPacedLeft == 0 || std::chrono::steady_clock::now() < m_tNextPaced)
        return;
    for (auto it = m_flying.begin(); it != m_flying.end(); ++it) {
        auto* pUrb = reinterpret_cast<usbdevfs_urb*>((*it)->data);
        // Waiting IN URBs share the queue and are passed over.
        if (pUrb->endpoint != 0x0E)
            continue;
        UMockdevIoctlData* pUrbData = *it;
        m_flying.erase(it);
        // The simulator gets the data now rather than at the submit, so a URB discarded while
        // waiting has had no effect on it.
        m_pSim->HandleOut(static_cast<const std::uint8_t*>(pUrb->buffer), static_cast<std::uint32_t>(pUrb->buffer_length));
        CompleteLocked(pUrbData, 0, pUrb->buffer_length);
        --m_nPacedLeft;
        m_tLastPaced = std::chrono::steady_clock::now();
        // Counted from the actual completion, and one URB completes per call, so a late request
        // does not set off a burst.
        m_tNextPaced = m_tLastPaced + m_gap;
        return;
    }
}

// A gap of zero or less turns pacing off for later submits; OUT URBs already waiting are not
// completed by it.
void CUrbAdapter::PaceOutUrbs(int nCompleted, std::chrono::milliseconds gap)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPacing = gap.count() > 0;
    m_nPacedLeft = nCompleted;
    m_gap = gap;
    m_tNextPaced = {};
}

// A default time point until a paced URB has completed. PaceOutUrbs does not reset it, so an
// earlier run's time can still show.
std::chrono::steady_clock::time_point CUrbAdapter::LastPacedCompletion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tLastPaced;
}

void CUrbAdapter::FailReaps(int nReaps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nReapsToFail = nReaps;
    m_nFailedReaps = 0;
}

int CUrbAdapter::FailedReaps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFailedReaps;
}

// Forgets the URBs without completing them, so the client cannot reap them afterwards.
void CUrbAdapter::DropUrbs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (UMockdevIoctlData* p : m_flying)
        umockdev_ioctl_data_unref(p);
    for (UMockdevIoctlData* p : m_ready)
        umockdev_ioctl_data_unref(p);
    // The references are gone, so the pointers must go too, or the destructor would release them
    // again.
    m_flying.clear();
    m_ready.clear();
}

// Waiting URBs end with -ESHUTDOWN behind those already finished, which keep their status. Reaps
// remain possible while other requests, apart from discards, get ENODEV.
void CUrbAdapter::Vanish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bGone = true;
    while (!m_flying.empty()) {
        UMockdevIoctlData* pUrbData = m_flying.front();
        m_flying.pop_front();
        CompleteLocked(pUrbData, -ESHUTDOWN, 0);
    }
    m_claimed.clear();
}

// nUrb counts from the next OUT URB, 1 being that one, and 0 disarms. nStatus is a negative errno,
// as in a kernel URB. This call also lifts the halt an earlier fault left behind.
void CUrbAdapter::FailOutUrb(int nUrb, int nStatus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nOutUntilFault = nUrb;
    m_nFaultStatus = nStatus;
    m_bOutHalted = false;
}

// Counts like FailOutUrb, but leaves no halt: IN URBs after the failed one are served again.
void CUrbAdapter::FailInUrb(int nUrb, int nStatus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nInUntilFault = nUrb;
    m_nInFaultStatus = nStatus;
}

// Claims were already cleared by Vanish; counters, logs and armed faults carry over to the device
// that comes back.
void CUrbAdapter::Revive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bGone = false;
}

void CUrbAdapter::SetClaimBusy(bool bBusy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClaimBusy = bBusy;
}

std::set<unsigned> CUrbAdapter::ClaimedInterfaces() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_claimed;
}

int CUrbAdapter::Opens() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nOpens;
}

int CUrbAdapter::Resets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nResets;
}

std::vector<std::string> CUrbAdapter::InterfaceRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interfaceRequests;
}

int CUrbAdapter::ConfigurationsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nConfigurationsSet;
}

std::vector<std::pair<unsigned, unsigned>> CUrbAdapter::InterfaceSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

std::vector<SUrbRecord> CUrbAdapter::Urbs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_urbs;
}

// Includes URBs that have completed but not been reaped, since the client still has to collect
// those.
int CUrbAdapter::UrbsInFlight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_flying.size() + m_ready.size());
}

// Clears what was recorded, not the state: claims, queued URBs, pacing and armed faults stay.
void CUrbAdapter::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nOpens = 0;
    m_nResets = 0;
    m_nConfigurationsSet = 0;
    m_interfaceRequests.clear();
    m_settings.clear();
    m_urbs.clear();
}

CUsbTestbed::CUsbTestbed() : m_pTestbed(umockdev_testbed_new())
{
}

// Handlers are detached while the testbed still exists. The adapters they point to live in
// m_nodes, which is destroyed after this body has run.
CUsbTestbed::~CUsbTestbed()
{
    for (auto& pNode : m_nodes) {
        if (pNode->bAttached)
            umockdev_testbed_detach_ioctl(m_pTestbed, DevNode(pNode->nDevNum).c_str(), nullptr);
        g_object_unref(pNode->pHandler);
    }
    g_object_unref(m_pTestbed);
}

// True when the program runs under umockdev's wrapper, which redirects access to /dev and /sys
// into the testbed.
bool CUsbTestbed::InMockEnvironment()
{
    return umockdev_in_mock_environment();
}

CUsbTestbed::SNode* CUsbTestbed::FindNode(int nDevNum)
{
    for (auto& pNode : m_nodes) {
        if (pNode->nDevNum == nDevNum)
            return pNode.get();
    }
    return nullptr;
}

// A number used before gets its old node back, with the same handler, adapter and logs, so a test
// can replug a device and keep its reference.
CUrbAdapter& CUsbTestbed::AddDevice(int nDevNum, std::uint16_t nVendorId, std::uint16_t nProductId,
                                    std::shared_ptr<CSimAdapter> pSim)
{
    SNode* pNode = FindNode(nDevNum);
    if (pNode == nullptr) {
        auto pNew = std::make_unique<SNode>();
        pNew->nDevNum = nDevNum;
        pNew->pAdapter = std::make_unique<CUrbAdapter>(pSim);
        pNew->pHandler = umockdev_ioctl_base_new();
        // The signal holds a bare pointer to the adapter. It stays valid when m_nodes grows,
        // because node and adapter are separate heap objects.
        g_signal_connect(pNew->pHandler, "handle-ioctl", G_CALLBACK(HandleIoctl), pNew->pAdapter.get());
        pNode = pNew.get();
        m_nodes.push_back(std::move(pNew));
    }
    // Must come before the device is added, or an early open would be answered with ENODEV.
    pNode->pAdapter->Revive();
    pNode->strRecord = Record(nDevNum, nVendorId, nProductId, pSim != nullptr);
    // The handler must be in place before the device appears, or libusb may open it first.
    if (!pNode->bAttached)
        pNode->bAttached = umockdev_testbed_attach_ioctl(m_pTestbed, DevNode(nDevNum).c_str(), pNode->pHandler, nullptr);
    umockdev_testbed_add_from_string(m_pTestbed, pNode->strRecord.c_str(), nullptr);
    return *pNode->pAdapter;
}

// The node and its attached handler are kept for a later AddDevice. An unknown number is ignored.
void CUsbTestbed::RemoveDevice(int nDevNum)
{
    SNode* pNode = FindNode(nDevNum);
    if (pNode == nullptr)
        return;
    // Comes before the event, so that whoever reacts to it already finds the device dead.
    pNode->pAdapter->Vanish();
    // Removing the device alone sends no event.
    umockdev_testbed_uevent(m_pTestbed, SysPath(nDevNum).c_str(), "remove");
    umockdev_testbed_remove_device(m_pTestbed, SysPath(nDevNum).c_str());
}

// Gives the real file behind the mocked node, the testbed's root followed by the /dev path.
std::string CUsbTestbed::DeviceNodeFile(int nDevNum) const
{
    // The root folder comes back as a new string of the caller's.
    gchar* pszRoot = umockdev_testbed_get_root_dir(m_pTestbed);
    std::string strFile = std::string(pszRoot) + DevNode(nDevNum);
    g_free(pszRoot);
    return strFile;
}
