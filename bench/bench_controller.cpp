// Controller: time per WriteMemory through CUsbController on the simulated adapter, against a
// bare loop handing the same 24 bytes to the same transport handle.

#include "BenchSupport.h"
#include "sim/SimBus.h"
#include "usb/UsbController.h"
#include "usb/UsbDevice.h"
#include "usb/UsbPipe.h"

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kCalls = 200000;
    constexpr int kRuns = 7;

    auto bus = std::make_shared<CSimBus>();
    bus->AddAdapter();
    CUsbController controller(bus);
    controller.Open();

    // The floor: a pipe of our own on the same bus, bound to the same endpoint.
    CUsbPipe pipe(*bus);
    HDEVLIST hList = bus->CreateDeviceList();
    pipe.BindEndpoint(0, ADAPTER_EP_OUT, hList);
    unsigned char block[24] = {0x21, 0x43, 0x65, 0x87, 0xE8, 0x03};

    std::vector<double> through, bare;
    for (int run = 0; run < kRuns; ++run) {
        double t0 = WallSeconds();
        for (int i = 0; i < kCalls; ++i)
            controller.WriteMemory(0x8000 + (i & 0x7FFF), i & 0xFF, 1);
        through.push_back((WallSeconds() - t0) / kCalls);

        t0 = WallSeconds();
        for (int i = 0; i < kCalls; ++i) {
            const std::uint32_t a = 0x8000 + (i & 0x7FFF), v = i & 0xFF;
            std::memcpy(block + 8, &a, 4);
            std::memcpy(block + 12, &v, 4);
            std::uint32_t n = 24;
            pipe.BulkWrite(block, n, ADAPTER_TIMEOUT_MS);
        }
        bare.push_back((WallSeconds() - t0) / kCalls);
        bus->Adapter()->ClearLog();
    }
    pipe.UnbindEndpoint();
    pipe.CloseInstance();
    bus->DestroyDeviceList(hList);
    PrintRow("Controller", Median(through) * 1e6, Median(bare) * 1e6, 1.5, "us");
    return 0;
}
