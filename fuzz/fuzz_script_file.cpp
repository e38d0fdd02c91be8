// Whole script files run against the simulated adapter.
// Properties: every memory write the adapter receives is preceded by command 1002, lies
// wholly inside one RAM window and is 1 or 2 bytes wide; nothing else reaches the adapter;
// there are no more writes than lines.

#include "drive/MemoryMap.h"
#include "drive/ScriptWorker.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

struct SFixture
{
    SFixture()
    {
        bus = std::make_shared<CSimBus>();
        adapter = bus->AddAdapter();
        SetUsbTransport(bus);
        strPath = QStringLiteral("/dev/shm/palomir-fuzz-script-%1.txt").arg(getpid());
    }
    std::shared_ptr<CSimBus> bus;
    std::shared_ptr<CSimAdapter> adapter;
    QString strPath;
};

SFixture& Fixture()
{
    static SFixture s_fixture;
    return s_fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SFixture& fx = Fixture();
    {
        QFile file(fx.strPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    auto controller = std::make_shared<CUsbController>(fx.bus);
    controller->Open();
    g_pUsbController.Exchange(controller);
    fx.adapter->ClearLog();

    // A sink on no window: the messages are dropped.
    ScriptThreadProc(SScriptJob{fx.strPath, std::make_shared<CWindowSink>(0)});

    const auto commands = fx.adapter->Commands();
    std::size_t nLines = 1;
    for (std::size_t i = 0; i < size; ++i)
        nLines += data[i] == '\n';
    std::size_t nWrites = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const SSimCommand& c = commands[i];
        if (c.nCode == 1002)
            continue;
        if (c.nCode != 1000 || i == 0 || commands[i - 1].nCode != 1002)
            std::abort();
        if (c.nParam[2] != 1 && c.nParam[2] != 2)
            std::abort();
        const SMemoryWindow* pWindow = FindWindow(c.nParam[0], EDriveOperation::Script);
        if (pWindow == nullptr || FindWindow(c.nParam[0] + c.nParam[2] - 1, EDriveOperation::Script) != pWindow)
            std::abort();
        ++nWrites;
    }
    if (nWrites > nLines)
        std::abort();
    g_pUsbController.Reset();
    return 0;
}
