// Queued command sequences on the simulated full-speed link (CSimFullSpeedLink), three rows
// from one run:
//
//   Repaint        one view's read (the preamble, the read command, 40 lines in) through
//                  CDriveMemory on real 1 ms frames, against one frame (goal: 2 frames).
//   Seq download   the external RAM window (262,144 bytes) through the download worker,
//                  against its wire limit: 64 blocks of a command and 64 packets, 4,160
//                  packets at 19 a frame. Frames are time-scaled (250 us by default).
//   Seq script     a 32,768-line script through the script worker, against its wire limit:
//                  command 1002 and a write per line, 65,536 packets at 19 a frame; frames
//                  time-scaled as above.
//
// Usage: bench_sequence [runs] [scaled frame in microseconds] [queue depth, 1: one at a time]

#include "BenchSupport.h"
#include "drive/DownloadWorker.h"
#include "drive/DriveMemory.h"
#include "drive/ScriptWorker.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr std::uint32_t kExternal = 0x400000;
constexpr std::uint32_t kExternalSize = 0x40000;
constexpr std::uint32_t kScriptLines = 32768;
constexpr std::uint32_t kViewBytes = 16 * 40;

struct SBench
{
    std::shared_ptr<CSimBus> pBus = std::make_shared<CSimBus>();
    std::shared_ptr<CSimAdapter> pAdapter = pBus->AddAdapter();
    SharedControllerPtr pLink = std::make_shared<CSharedController>();
    std::uint32_t nDepth = USB_QUEUE_DEPTH_DEFAULT;
    CBenchSink sink;
    QTemporaryDir dir;

    ~SBench() { pLink->Reset(); }

    UsbControllerPtr Connect(std::chrono::nanoseconds frame)
    {
        pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(frame));
        auto pController = std::make_shared<CUsbController>(pBus, nDepth);
        pController->Open();
        pLink->Exchange(pController);
        return pController;
    }

    template <typename Job>
    double Run(unsigned (*proc)(Job), Job job, EWorker worker)
    {
        job.pSink = sink.Sink();
        job.pLink = pLink;
        sink.Clear();
        const double t0 = WallSeconds();
        std::thread thread(proc, std::move(job));
        sink.WaitFor(worker);
        thread.join();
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
    constexpr double kPackets = CSimFullSpeedLink::PACKETS_PER_FRAME;

    SBench bench;
    if (argc > 3)
        bench.nDepth = ClampUsbQueueDepth(static_cast<std::uint32_t>(std::max(1, std::atoi(argv[3]))));
    const QString strScript = bench.dir.filePath("lines.script");
    {
        QFile file(strScript);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (std::uint32_t i = 0; i < kScriptLines; ++i)
            file.write(QStringLiteral("0x%1 0x%2\n").arg(kExternal + i, 0, 16).arg(i & 0xFF, 0, 16).toLatin1());
    }

    std::vector<double> repaints, downloads, scripts;
    for (int run = 0; run < nRuns; ++run) {
        // Repaints at real frames, each submitted somewhere in a frame, as a view's would be.
        auto pController = bench.Connect(std::chrono::milliseconds(1));
        const CDriveMemory memory(pController, bench.pLink, nullptr);
        std::vector<std::uint8_t> lines(kViewBytes);
        for (int i = 0; i < 20; ++i) {
            const double t0 = WallSeconds();
            if (memory.Read(0x80000, lines.data(), kViewBytes) != kViewBytes)
                return 1;
            repaints.push_back(WallSeconds() - t0);
            std::this_thread::sleep_for(std::chrono::microseconds(1700));
        }

        bench.Connect(scaled);
        STransferJob download;
        download.strFileName = bench.dir.filePath("ram.bin");
        download.nStart = kExternal;
        download.nEnd = kExternal + kExternalSize - 1;
        downloads.push_back(bench.Run(DownloadThreadProc, std::move(download), EWorker::Download));
        if (QFile(bench.dir.filePath("ram.bin")).size() != kExternalSize)
            return 1;

        bench.Connect(scaled);
        SScriptJob script;
        script.strFileName = strScript;
        scripts.push_back(bench.Run(ScriptThreadProc, std::move(script), EWorker::Script));
        if (bench.pAdapter->DriveByte(kExternal + kScriptLines - 1) != ((kScriptLines - 1) & 0xFF))
            return 1;
    }

    PrintRow("Repaint", Median(repaints) * 1e3, 1.0, 2.0, "ms");
    PrintRow("Seq download", Median(downloads), 4160 / kPackets * fScaled, 1.15, "s");
    PrintRow("Seq script", Median(scripts), 2 * kScriptLines / kPackets * fScaled, 1.2, "s");
    return 0;
}
