#pragma once
// Emulated USB devices for the libusb back end's tests, under umockdev-wrapper: libusb's own
// Linux back end runs against device nodes whose usbfs ioctls are answered here. The
// adapter's URBs are fed to the simulated adapter (CSimAdapter), so both back ends are
// answered by the same adapter model.
//
// One testbed per process, created before any thread and before libusb is initialised.

#include "sim/SimAdapter.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

struct SUrbRecord
{
    std::uint8_t nEndpoint = 0;
    int nLength = 0;
};

// The usbfs side of one device node. Ioctls arrive on umockdev's own thread.
class CUrbAdapter
{
public:
    explicit CUrbAdapter(std::shared_ptr<CSimAdapter> pSim);  // null: a device that is not the adapter
    ~CUrbAdapter();
    CUrbAdapter(const CUrbAdapter&) = delete;
    CUrbAdapter& operator=(const CUrbAdapter&) = delete;

    bool OnIoctl(UMockdevIoctlClient* pClient);

    // Pulled out: URBs in flight end with -ESHUTDOWN, later requests fail with ENODEV.
    void Vanish();
    void Revive();

    // Another program holds the interface: claims fail with EBUSY.
    void SetClaimBusy(bool bBusy);

    // The nUrb-th OUT URB from now (1-based) completes with nStatus (a negative errno), and
    // every OUT URB after it waits, as behind a halted endpoint, until it is discarded.
    void FailOutUrb(int nUrb, int nStatus);
    // The nUrb-th IN URB from now (1-based) completes with nStatus and no data; the answer
    // it would have carried is lost with it. 0 disarms.
    void FailInUrb(int nUrb, int nStatus);
    // A slow device: from now on OUT URBs wait, and one of them (the oldest) completes every
    // gap, nCompleted of them in all; the rest wait until they are discarded. 0 ends it.
    void PaceOutUrbs(int nCompleted, std::chrono::milliseconds gap);
    // When the last paced URB completed.
    std::chrono::steady_clock::time_point LastPacedCompletion() const;
    // The next nReaps requests to reap a URB fail with EIO, as if usbfs broke down.
    void FailReaps(int nReaps);
    int FailedReaps() const;
    // Forgets every URB not reaped yet: their client closed the device without collecting them.
    void DropUrbs();

    std::set<unsigned> ClaimedInterfaces() const;
    int Opens() const;       // libusb asks for the capabilities once per open handle
    int Resets() const;
    // Claims, releases and resets in the order they came: "claim N", "release N", "reset".
    std::vector<std::string> InterfaceRequests() const;
    int ConfigurationsSet() const;
    std::vector<std::pair<unsigned, unsigned>> InterfaceSettings() const;
    std::vector<SUrbRecord> Urbs() const;
    int UrbsInFlight() const;  // submitted, not yet reaped
    void ClearLog();

private:
    void SubmitLocked(UMockdevIoctlClient* pClient, UMockdevIoctlData* pArg);
    void CompleteLocked(UMockdevIoctlData* pUrbData, int nStatus, int nActual);
    void PaceLocked();

    std::shared_ptr<CSimAdapter> m_pSim;
    mutable std::mutex m_mutex;
    bool m_bGone = false;
    bool m_bClaimBusy = false;
    int m_nOutUntilFault = 0;  // OUT URBs to go before the armed fault; 0: none armed
    int m_nFaultStatus = 0;
    int m_nInUntilFault = 0;
    int m_nInFaultStatus = 0;
    bool m_bOutHalted = false;
    bool m_bPacing = false;
    int m_nPacedLeft = 0;
    std::chrono::milliseconds m_gap{0};
    std::chrono::steady_clock::time_point m_tNextPaced;  // set by the first URB held
    std::chrono::steady_clock::time_point m_tLastPaced;
    int m_nReapsToFail = 0;
    int m_nFailedReaps = 0;
    std::vector<std::string> m_interfaceRequests;
    std::deque<UMockdevIoctlData*> m_flying;  // waiting for the device
    std::deque<UMockdevIoctlData*> m_ready;   // completed, waiting to be reaped
    std::set<unsigned> m_claimed;
    int m_nOpens = 0;
    int m_nResets = 0;
    int m_nConfigurationsSet = 0;
    std::vector<std::pair<unsigned, unsigned>> m_settings;
    std::vector<SUrbRecord> m_urbs;
};

class CUsbTestbed
{
public:
    CUsbTestbed();
    ~CUsbTestbed();  // after every libusb context is gone
    CUsbTestbed(const CUsbTestbed&) = delete;
    CUsbTestbed& operator=(const CUsbTestbed&) = delete;

    // Whether the process runs under umockdev-wrapper; ask only after construction.
    static bool InMockEnvironment();

    // Device number nDevNum on bus 1 (/dev/bus/usb/001/00n). With a simulated adapter the
    // device has the adapter's descriptors (interface 0, bulk 0x0E and 0x8F); without, it is
    // some other device with one interrupt endpoint.
    CUrbAdapter& AddDevice(int nDevNum, std::uint16_t nVendorId, std::uint16_t nProductId,
                           std::shared_ptr<CSimAdapter> pSim);
    // The device is pulled out: its URBs fail, then libusb hears the removal.
    void RemoveDevice(int nDevNum);
    // Where the emulated /dev node of device nDevNum lives in the testbed (chmod it there).
    std::string DeviceNodeFile(int nDevNum) const;

private:
    struct SNode
    {
        int nDevNum = 0;
        std::string strRecord;
        std::unique_ptr<CUrbAdapter> pAdapter;
        UMockdevIoctlBase* pHandler = nullptr;
        bool bAttached = false;
    };

    SNode* FindNode(int nDevNum);

    UMockdevTestbed* m_pTestbed;
    std::vector<std::unique_ptr<SNode>> m_nodes;
};

// The testbed of the running test program, set by its main below.
inline CUsbTestbed*& TestbedSlot()
{
    static CUsbTestbed* s_pTestbed = nullptr;
    return s_pTestbed;
}
inline CUsbTestbed& Testbed()
{
    return *TestbedSlot();
}

// The main of a test that runs under umockdev-wrapper: the testbed comes before any thread
// and before libusb is initialised, and outside the wrapper the test is skipped (exit 77).
#define PALOMIR_USB_TESTBED_MAIN(TestClass)                                  \
    int main(int argc, char** argv)                                          \
    {                                                                        \
        CUsbTestbed testbed;                                                 \
        if (!CUsbTestbed::InMockEnvironment()) {                             \
            std::fprintf(stderr, "not under umockdev-wrapper; skipped\n");   \
            return 77;                                                       \
        }                                                                    \
        TestbedSlot() = &testbed;                                            \
        QCoreApplication app(argc, argv);                                    \
        TestClass test;                                                      \
        return QTest::qExec(&test, argc, argv);                              \
    }
