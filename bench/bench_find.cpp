// Find: the matcher against memmem of the same plain bytes over the same 416 KiB in the same
// run (a plain 4-byte pattern, goal 2x; a 16-byte pattern with wildcards, goal under 5 ms),
// and a search of a whole 256 KiB window on the full-speed link against a download of it.

#include "BenchSupport.h"
#include "drive/DownloadWorker.h"
#include "drive/FindMatcher.h"
#include "drive/FindWorker.h"
#include "sim/SimBus.h"
#include "sim/SimLinkModel.h"
#include "usb/SharedController.h"

#include <QTemporaryDir>

#include <cstring>
#include <string.h>  // memmem
#include <thread>

namespace {

constexpr std::size_t kBytes = 416 * 1024;

// Median milliseconds of kRuns calls of f.
template <typename F>
double MedianMs(F f, int nRuns = 21)
{
    std::vector<double> times;
    for (int i = 0; i < nRuns; ++i) {
        const double t0 = WallSeconds();
        f();
        times.push_back((WallSeconds() - t0) * 1e3);
    }
    return Median(times);
}

volatile std::size_t g_nSink = 0;  // keeps the searches from being optimised away

void MatchRows()
{
    // ROM-like bytes with no match of the plain pattern: every search runs to the end.
    std::vector<std::uint8_t> buf(kBytes);
    for (std::size_t a = 0; a < kBytes; ++a)
        buf[a] = std::uint8_t((a * 7 + (a >> 8)) & 0xFF);
    const std::uint8_t plain[] = {0x12, 0x34, 0x56, 0x78};
    const CFindMatcher plainMatcher(SFindPattern{{plain, plain + 4}, {0xFF, 0xFF, 0xFF, 0xFF}});

    const double fMemmem = MedianMs([&] { g_nSink = g_nSink + (memmem(buf.data(), kBytes, plain, 4) != nullptr); });
    const double fPlain = MedianMs([&] { g_nSink = g_nSink + plainMatcher.All(buf.data(), kBytes).size(); });
    PrintRow("Find plain", fPlain, fMemmem, 2.0, "ms");

    SFindPattern wild;
    if (!ParseFindQuery(SFindQuery{EFindKind::Hex, QStringLiteral("12 ?? 34 5? 66 77 ?? ?? 88 99 AA ?B CC ?? EE FF"), false, {}}, wild))
        std::abort();
    const CFindMatcher wildMatcher(wild);
    const double fWild = MedianMs([&] { g_nSink = g_nSink + wildMatcher.All(buf.data(), kBytes).size(); });
    // The goal is absolute: 5 ms, written as the floor with a goal ratio of 1.
    PrintRow("Find wild16", fWild, 5.0, 1.0, "ms");
}

void LinkRow()
{
    auto bus = std::make_shared<CSimBus>();
    auto adapter = bus->AddAdapter();
    auto controller = std::make_shared<CUsbController>(bus);
    controller->Open();
    auto link = std::make_shared<CSharedController>();
    link->Exchange(controller);
    bus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>());

    QTemporaryDir dir;
    CBenchSink sink;
    std::vector<double> fDownload, fFind;
    for (int run = 0; run < 3; ++run) {
        STransferJob download;
        download.strFileName = dir.filePath("ram.bin");
        download.nStart = 0x400000;
        download.nEnd = 0x43FFFF;
        download.pSink = sink.Sink();
        download.pLink = link;
        sink.Clear();
        double t0 = WallSeconds();
        std::thread worker(DownloadThreadProc, std::move(download));
        sink.WaitFor(EWorker::Download);
        worker.join();
        fDownload.push_back((WallSeconds() - t0) * 1e3);

        SFindJob find;
        if (!ParseFindQuery(SFindQuery{EFindKind::Hex, QStringLiteral("DE AD ?? EF"), false, {}}, find.pattern))
            std::abort();
        find.ranges = {SFindRange{0x400000, 0x43FFFF}};
        find.direction = EFindDirection::All;
        find.pSink = sink.Sink();
        find.pLink = link;
        sink.Clear();
        t0 = WallSeconds();
        std::thread finder(FindThreadProc, std::move(find));
        sink.WaitFor(EWorker::Find);
        finder.join();
        fFind.push_back((WallSeconds() - t0) * 1e3);
    }
    link->Reset();
    PrintRow("Find window", Median(fFind), Median(fDownload), 1.1, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MatchRows();
    LinkRow();
    return 0;
}
