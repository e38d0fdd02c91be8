// UI wait: while a worker uploads 32 KiB with a link delay of 1 ms per transfer, the longest
// time a view repaint waits for the adapter, against one command's transfer time.

#include "BenchSupport.h"
#include "drive/UploadWorker.h"
#include "platform/RegisteredMessages.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/HexViewBase.h"
#include "views/RegionViews.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr std::uint32_t kMicrosPerTransfer = 1000;
    const int nRuns = argc > 1 ? std::atoi(argv[1]) : 3;

    auto bus = std::make_shared<CSimBus>();
    bus->AddAdapter();
    SetUsbTransport(bus);
    auto controller = std::make_shared<CUsbController>(bus);
    controller->Open();
    g_pUsbController.Exchange(controller);
    bus->SetLinkDelay(kMicrosPerTransfer);

    std::unique_ptr<CHexViewBase> view(CreateRegionView(133, nullptr));
    view->resize(800, 300);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return 1;

    // One command on the idle link, and one repaint on the idle link (its own four transfers).
    std::vector<double> commands, idlePaints;
    for (int i = 0; i < 50; ++i) {
        double t0 = WallSeconds();
        controller->WriteMemory(0x8000, 0, 1);
        commands.push_back(WallSeconds() - t0);
        t0 = WallSeconds();
        view->viewport()->repaint();
        idlePaints.push_back(WallSeconds() - t0);
    }
    const double fCommand = Median(commands);
    const double fIdlePaint = Median(idlePaints);

    QTemporaryDir dir;
    QFile file(dir.filePath("up.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(0x8000, '\x5A'));
    file.close();

    CBenchSink sink;
    std::vector<double> longest;
    for (int run = 0; run < nRuns; ++run) {
        auto* pParams = new TransferParams;
        pParams->hMainWnd = sink.Handle();
        pParams->hDialog = sink.Handle();
        pParams->pFileName = new QString(file.fileName());
        pParams->nStart = 0x8000;
        pParams->nEnd = 0xFFFF;
        g_bCancelUpload = 0;
        sink.Clear();
        std::thread worker(UploadThreadProc, pParams);
        double fLongest = 0;
        while (!sink.Seen(UWM_THREAD3_FINISHED)) {
            const double t0 = WallSeconds();
            view->viewport()->repaint();
            fLongest = std::max(fLongest, WallSeconds() - t0 - fIdlePaint);
            QCoreApplication::processEvents();
        }
        worker.join();
        longest.push_back(fLongest);
    }
    view.reset();
    g_pUsbController.Reset();
    PrintRow("UI wait", Median(longest) * 1e3, fCommand * 1e3, 1.5, "ms");
    return 0;
}
