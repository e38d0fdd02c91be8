// Queued writes on the simulated full-speed link (CSimFullSpeedLink), three rows from one run:
//
//   Queued upload   the external RAM window (262,144 bytes) through the upload worker with
//                   writes queued, against the wire's limit: 262,144 packets at 19 a frame.
//                   Frames are time-scaled (250 us by default) to keep the run short.
//   Queue gain      the same 8 KiB upload queued, against one command at a time (goal: at
//                   least 10 times faster, so at most 0.1 of the time).
//   Queued UI wait  the longest a repaint waits for the link during a queued 32 KiB upload
//                   on real 1 ms frames, against one window's wire time (76 packets, 4 frames),
//                   and against the slowest window the link really took in that run.
//
// Usage: bench_queue [runs] [scaled frame in microseconds]

#include "BenchSupport.h"
#include "drive/AccessPreamble.h"
#include "drive/UploadWorker.h"
#include "sim/SimBus.h"
#include "tests/usb/ForwardingUsbHandle.h"
#include "usb/SharedController.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Passes everything on to the bus, timing each queued run (one window): the longest is what a
// repaint can have to wait for on this machine, however late its threads wake.
class CTimedTransport : public IUsbTransport
{
public:
    explicit CTimedTransport(std::shared_ptr<IUsbTransport> pInner) : m_pInner(std::move(pInner)) {}
    HDEVLIST CreateDeviceList() override { return m_pInner->CreateDeviceList(); }
    void DestroyDeviceList(HDEVLIST hList) override { m_pInner->DestroyDeviceList(hList); }
    std::vector<SUsbDeviceInfo> ListDevices() override { return m_pInner->ListDevices(); }
    std::unique_ptr<IUsbHandle> CreateHandle() override { return std::make_unique<CHandle>(*this, m_pInner->CreateHandle()); }
    double TakeLongestWindow() { return m_fLongest.exchange(0); }

private:
    class CHandle : public CForwardingUsbHandle
    {
    public:
        CHandle(CTimedTransport& owner, std::unique_ptr<IUsbHandle> pInner) : CForwardingUsbHandle(std::move(pInner)), m_owner(owner) {}
        USBSTATUS BulkWriteQueued(SUsbOutTransfer* p, std::uint32_t n, std::uint32_t d, std::uint32_t t,
                                  std::uint32_t& nDone) override
        {
            const double t0 = WallSeconds();
            const USBSTATUS status = Inner().BulkWriteQueued(p, n, d, t, nDone);
            const double fTook = WallSeconds() - t0;
            double fSeen = m_owner.m_fLongest.load();
            while (fTook > fSeen && !m_owner.m_fLongest.compare_exchange_weak(fSeen, fTook)) {
            }
            return status;
        }

    private:
        CTimedTransport& m_owner;
    };

    std::shared_ptr<IUsbTransport> m_pInner;
    std::atomic<double> m_fLongest{0};
};

struct SBench
{
    std::shared_ptr<CSimBus> pBus = std::make_shared<CSimBus>();
    std::shared_ptr<CSimAdapter> pAdapter = pBus->AddAdapter();
    std::shared_ptr<CTimedTransport> pTimed = std::make_shared<CTimedTransport>(pBus);
    CBenchSink sink;
    QTemporaryDir dir;

    SharedControllerPtr pLink = std::make_shared<CSharedController>();

    ~SBench() { pLink->Reset(); }

    // A fresh controller with that queue depth, on a fresh link model.
    std::shared_ptr<CUsbController> Connect(std::uint32_t nDepth, std::chrono::nanoseconds frame)
    {
        pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(frame));
        auto pController = std::make_shared<CUsbController>(pTimed, nDepth);
        pController->Open();
        pLink->Exchange(pController);
        return pController;
    }

    QString File(std::uint32_t nSize)
    {
        const QString strPath = dir.filePath(QStringLiteral("up%1.bin").arg(nSize));
        QFile file(strPath);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(QByteArray(int(nSize), '\x5A'));
        return strPath;
    }

    // Starts the upload worker on [nStart, nStart + nSize); Finish waits for it.
    std::thread Start(std::uint32_t nStart, std::uint32_t nSize)
    {
        STransferJob job;
        job.strFileName = File(nSize);
        job.nStart = nStart;
        job.nEnd = nStart + nSize - 1;
        job.pSink = sink.Sink();
        job.pLink = pLink;
        sink.Clear();
        return std::thread(UploadThreadProc, std::move(job));
    }
    void Finish(std::thread& worker)
    {
        sink.WaitFor(EWorker::Upload);
        worker.join();
    }

    double Upload(std::uint32_t nStart, std::uint32_t nSize)
    {
        const double t0 = WallSeconds();
        std::thread worker = Start(nStart, nSize);
        Finish(worker);
        return WallSeconds() - t0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::chrono::nanoseconds scaled = std::chrono::microseconds(argc > 2 ? std::max(50, std::atoi(argv[2])) : 250);
    const double fScaled = std::chrono::duration<double>(scaled).count();
    constexpr std::uint32_t kExternal = 0x400000;
    constexpr std::uint32_t kExternalSize = 0x40000;
    constexpr double kPackets = CSimFullSpeedLink::PACKETS_PER_FRAME;

    SBench bench;
    std::vector<double> whole, queued, single, waits, windows;
    for (int run = 0; run < nRuns; ++run) {
        bench.Connect(USB_QUEUE_DEPTH_DEFAULT, scaled);
        whole.push_back(bench.Upload(kExternal, kExternalSize));
        if (bench.pAdapter->DriveByte(kExternal + kExternalSize - 1) != 0x5A)
            return 1;

        bench.Connect(USB_QUEUE_DEPTH_DEFAULT, scaled);
        queued.push_back(bench.Upload(0x8000, 0x2000));
        bench.Connect(1, scaled);
        single.push_back(bench.Upload(0x8000, 0x2000));

        // A repaint's use of the link (lock, preamble, one read of the visible lines) every
        // 5 ms on the user-interface thread; the wait for the lock is what the user sees.
        auto pController = bench.Connect(USB_QUEUE_DEPTH_DEFAULT, std::chrono::milliseconds(1));
        bench.pTimed->TakeLongestWindow();
        std::thread worker = bench.Start(0x8000, 0x8000);
        double fLongest = 0;
        std::vector<std::uint8_t> lines(16 * 20);
        while (!bench.sink.Seen(EWorker::Upload)) {
            const double t0 = WallSeconds();
            {
                auto lock = pController->Lock();
                fLongest = std::max(fLongest, WallSeconds() - t0);
                if (pController->IsOpen()) {
                    SendAccessPreamble(*pController);
                    pController->ReadMemory(0x8000, lines.data(), static_cast<unsigned>(lines.size()));
                }
            }
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        bench.Finish(worker);
        waits.push_back(fLongest);
        windows.push_back(bench.pTimed->TakeLongestWindow());
    }

    PrintRow("Queued upload", Median(whole), kExternalSize / kPackets * fScaled, 1.15, "s");
    PrintRow("Queue gain", Median(queued) * 1e3, Median(single) * 1e3, 0.1, "ms");
    PrintRow("Queued UI wait", Median(waits) * 1e3, ADAPTER_WRITE_WINDOW / kPackets * 1.0, 1.5, "ms");
    // The same wait against the slowest window the link really took in that run: on a busy
    // machine a thread that sleeps to a frame's end can wake several frames late.
    PrintRow("  vs slowest", Median(waits) * 1e3, Median(windows) * 1e3, 1.5, "ms");
    return 0;
}
