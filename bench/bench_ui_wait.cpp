// UI wait: while a worker uploads 32 KiB one command at a time (PALOMIR_USB_QUEUE=1) with a
// link delay of 1 ms per transfer, the longest time a view repaint waits for the adapter,
// against one command's transfer time.
//
// The wait is measured where it happens: the user-interface thread asks for the link as a
// repaint does (lock, open test, access preamble, one read of the visible lines), every
// 5 ms, and the time until it holds the link is recorded. Real repaints of a view run in
// between, so the view's own drawing competes for the processor as it would.

#include "BenchSupport.h"
#include "drive/AccessPreamble.h"
#include "drive/UploadWorker.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/HexViewBase.h"
#include "views/RegionViews.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <chrono>
#include <thread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr std::uint32_t kMicrosPerTransfer = 1000;
    const int nRuns = argc > 1 ? std::atoi(argv[1]) : 3;

    auto bus = std::make_shared<CSimBus>();
    bus->AddAdapter();
    // One command at a time: a delay per transfer models no queue, so a queued window would
    // only add up 76 delays. bench_queue measures the queued upload on the frame model.
    auto controller = std::make_shared<CUsbController>(bus, 1);
    controller->Open();
    auto link = std::make_shared<CSharedController>();
    link->Exchange(controller);
    bus->SetLinkDelay(kMicrosPerTransfer);

    std::unique_ptr<CHexViewBase> view(CreateRegionView(133, nullptr));
    view->SetDriveLink(CDriveLink(link, nullptr));
    view->resize(800, 300);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return 1;

    // One command on the idle link.
    std::vector<double> commands;
    for (int i = 0; i < 50; ++i) {
        const double t0 = WallSeconds();
        controller->WriteMemory(0x8000, 0, 1);
        commands.push_back(WallSeconds() - t0);
    }
    const double fCommand = Median(commands);

    QTemporaryDir dir;
    QFile file(dir.filePath("up.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(0x8000, '\x5A'));
    file.close();

    CBenchSink sink;
    std::vector<double> longest, slowestCommand;
    for (int run = 0; run < nRuns; ++run) {
        STransferJob job;
        job.strFileName = file.fileName();
        job.nStart = 0x8000;
        job.nEnd = 0xFFFF;
        job.pSink = sink.Sink();
        job.pLink = link;
        sink.Clear();
        bus->TakeLongestTransferNanos();
        std::thread worker(UploadThreadProc, std::move(job));
        double fLongest = 0;
        std::vector<std::uint8_t> lines(16 * 20);
        while (!sink.Seen(EWorker::Upload)) {
            const double t0 = WallSeconds();
            {
                auto lock = controller->Lock();
                fLongest = std::max(fLongest, WallSeconds() - t0);
                if (controller->IsOpen()) {
                    SendAccessPreamble(*controller);
                    controller->ReadMemory(0x8000, lines.data(), static_cast<unsigned>(lines.size()));
                }
            }
            view->viewport()->repaint();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        longest.push_back(fLongest);
        slowestCommand.push_back(double(bus->TakeLongestTransferNanos()) * 1e-9);
    }
    view.reset();
    link->Reset();
    PrintRow("UI wait", Median(longest) * 1e3, fCommand * 1e3, 1.5, "ms");
    // The same wait against the slowest transfer the link really made during the upload: on
    // a busy machine a simulated 1 ms transfer can take several, and a repaint waits for it.
    PrintRow("  vs slowest", Median(longest) * 1e3, Median(slowestCommand) * 1e3, 1.5, "ms");
    return 0;
}
