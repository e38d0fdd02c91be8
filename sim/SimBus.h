#pragma once
// The simulated USB bus: a row of devices (the adapter and others) behind the transport
// interface, with faults that tests arm and an optional link timing model.

#include "sim/SimAdapter.h"
#include "sim/SimFaultList.h"
#include "sim/SimLinkModel.h"
#include "usb/UsbTransport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct SSimDevice
{
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::shared_ptr<CSimAdapter> pAdapter;  // null for a device that is not the adapter
    bool bDescriptorFails = false;
    bool bPresent = true;
    bool bClaimedElsewhere = false;  // another program holds its interface
};

class CSimBus : public IUsbTransport, public std::enable_shared_from_this<CSimBus>
{
public:
    // An empty bus; AddAdapter / AddOtherDevice fill the device list in index order.
    CSimBus();

    std::shared_ptr<CSimAdapter> AddAdapter(std::shared_ptr<CSimAdapter> pAdapter = nullptr);
    void AddOtherDevice(std::uint16_t nVendorId = 0x046D, std::uint16_t nProductId = 0xC077,
                        bool bDescriptorFails = false);
    std::shared_ptr<CSimAdapter> Adapter() const;  // the first adapter on the bus, or null

    // Plug and unplug the adapter (or another device): changes presence and reports the event.
    void PlugAdapter();
    void UnplugAdapter();
    void PlugOtherDevice();
    void UnplugOtherDevice();
    // Another program holds (or lets go of) the adapter's interface: configuring it fails as busy.
    void SetAdapterClaimedElsewhere(bool bClaimed);
    using HotplugCallback = std::function<void(bool bArrived, bool bIsAdapter)>;
    void SetHotplugCallback(HotplugCallback callback);

    // Arms a fault at the k-th bulk transfer from now (1 = the next one).
    void ArmFault(ESimFault fault, std::uint32_t k);
    void DisarmFaults();
    std::uint32_t TransferCount() const;
    // Armed faults that changed a transfer's outcome: a read fault that falls on an OUT
    // transfer, or one still waiting, is not counted.
    std::uint32_t FaultsStruck() const;

    // Link timing: a sleep per transfer and per byte moved.
    void SetLinkDelay(std::uint32_t nMicrosPerTransfer, std::uint32_t nNanosPerByte = 0);
    // Link timing: the full-speed frame model (see CSimFullSpeedLink), which replaces the
    // delays above; null turns it off.
    void SetFullSpeedLink(std::shared_ptr<CSimFullSpeedLink> pLink);
    std::shared_ptr<CSimFullSpeedLink> FullSpeedLink() const;
    // The longest real time a delayed transfer took since the last call (benchmarks).
    std::uint64_t TakeLongestTransferNanos();

    // IUsbTransport
    HDEVLIST CreateDeviceList() override;
    void DestroyDeviceList(HDEVLIST hList) override;
    std::unique_ptr<IUsbHandle> CreateHandle() override;
    std::vector<SUsbDeviceInfo> ListDevices() override;

    // For the handles: decides the fate of one bulk transfer. Returns the fault to apply, if any.
    bool NextTransfer(ESimFault& fault, bool bOut);
    void ApplyDelay(std::uint32_t nBytes) const;
    void ReportUnplug(const std::shared_ptr<SSimDevice>& pDevice);
    bool IsPresent(const std::shared_ptr<SSimDevice>& pDevice) const;
    bool IsClaimedElsewhere(const std::shared_ptr<SSimDevice>& pDevice) const;

private:
    void Notify(bool bArrived, bool bIsAdapter);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<SSimDevice>> m_devices;
    HotplugCallback m_callback;
    std::uint32_t m_nTransfers = 0;
    std::uint32_t m_nFaultsStruck = 0;
    std::vector<std::pair<std::uint32_t, ESimFault>> m_faults;  // at absolute transfer numbers
    std::uint32_t m_nMicrosPerTransfer = 0;
    std::uint32_t m_nNanosPerByte = 0;
    mutable std::atomic<std::uint64_t> m_nLongestTransferNanos{0};
    std::shared_ptr<CSimFullSpeedLink> m_pLink;
};
