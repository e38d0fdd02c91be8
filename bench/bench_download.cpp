// Download: wall time of a whole-window download on the simulated adapter with link delays,
// against the sum of those delays.

#include "BenchSupport.h"
#include "drive/DownloadWorker.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QFile>
#include <QTemporaryDir>

#include <numeric>
#include <thread>

// Runs the download worker on its own thread five times over one shared link, pairing each
// measured time with a floor worked out from the traffic that run caused. The medians of both make
// one row; a file of the wrong size ends the program with 1 before any row is printed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr std::uint32_t kMicrosPerTransfer = 1000;
    constexpr std::uint32_t kNanosPerByte = 100;  // about 10 MB/s on the wire
    constexpr int kRuns = 5;

    auto bus = std::make_shared<CSimBus>();
    auto adapter = bus->AddAdapter();
    auto controller = std::make_shared<CUsbController>(bus);
    controller->Open();
    auto link = std::make_shared<CSharedController>();
    link->Exchange(controller);
    bus->SetLinkDelay(kMicrosPerTransfer, kNanosPerByte);

    QTemporaryDir dir;
    CBenchSink sink;
    std::vector<double> wall, delays;
    for (int run = 0; run < kRuns; ++run) {
        adapter->ClearLog();
        // The count runs on across runs, so each run needs its own starting value to subtract.
        const std::uint32_t nTransfersBefore = bus->TransferCount();
        STransferJob job;
        job.strFileName = dir.filePath("rom.bin");
        job.nStart = 0x80000;  // the largest window a download reads
        job.nEnd = 0x9FFFF;
        job.pSink = sink.Sink();
        job.pLink = link;
        // Must come before the thread starts, so that the wait below can't be met by the previous
        // run's completion.
        sink.Clear();
        const double t0 = WallSeconds();
        std::thread worker(DownloadThreadProc, std::move(job));
        sink.WaitFor(EWorker::Download);
        worker.join();
        wall.push_back(WallSeconds() - t0);

        const auto sizes = adapter->OutTransferSizes();
        const double nOutBytes = std::accumulate(sizes.begin(), sizes.end(), 0.0);
        const double nTransfers = bus->TransferCount() - nTransfersBefore;
        // The log gives only outgoing sizes, so the 131,072 bytes read back are added here; at 100
        // ns each they alone cost about 13.1 ms.
        const double nBytes = nOutBytes + 0x20000;
        delays.push_back(nTransfers * kMicrosPerTransfer * 1e-6 + nBytes * kNanosPerByte * 1e-9);
        if (QFile(dir.filePath("rom.bin")).size() != 0x20000)
            return 1;
    }
    link->Reset();
    PrintRow("Download", Median(wall) * 1e3, Median(delays) * 1e3, 1.1, "ms");
    return 0;
}
