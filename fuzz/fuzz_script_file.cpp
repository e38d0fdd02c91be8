// Whole script files run against the simulated adapter.
// Properties: every memory write the adapter receives is preceded by command 1002, lies
// wholly inside one RAM window and is 1 or 2 bytes wide; nothing else reaches the adapter;
// there are no more writes than lines; a script with a refused line writes nothing, and one
// without writes every line it does not skip.

#include "drive/MemoryMap.h"
#include "drive/ScriptFile.h"
#include "drive/ScriptWorker.h"
#include "platform/StatusCodes.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace {

struct SFixture
{
    SFixture()
    {
        bus = std::make_shared<CSimBus>();
        adapter = bus->AddAdapter();
        strPath = QStringLiteral("/dev/shm/palomir-fuzz-script-%1.txt").arg(getpid());
    }
    std::shared_ptr<CSimBus> bus;
    std::shared_ptr<CSimAdapter> adapter;
    SharedControllerPtr link = std::make_shared<CSharedController>();
    QString strPath;
};

SFixture& Fixture()
{
    static SFixture s_fixture;
    return s_fixture;
}

// Keeps the statuses the run reports; the rest is dropped.
class CStatusSink : public IWorkerSink
{
public:
    void Progress() override {}
    void Step() override {}
    void Error(unsigned nStatus) override { m_statuses.push_back(nStatus); }
    void Disconnected() override {}
    void UpdateView() override {}
    void Finished(EWorker) override {}

    bool Has(unsigned nStatus) const
    {
        return std::find(m_statuses.begin(), m_statuses.end(), nStatus) != m_statuses.end();
    }
    bool Any() const { return !m_statuses.empty(); }

private:
    std::vector<unsigned> m_statuses;
};

// The lines a run writes: all but the skipped ones, each without its line end.
std::size_t WrittenLines(const std::uint8_t* data, std::size_t size)
{
    std::size_t nWritten = 0;
    std::size_t nBegin = 0;
    while (nBegin < size) {
        const std::uint8_t* pEnd = static_cast<const std::uint8_t*>(std::memchr(data + nBegin, '\n', size - nBegin));
        const std::size_t nEnd = pEnd ? std::size_t(pEnd - data) : size;
        QByteArray line(reinterpret_cast<const char*>(data + nBegin), qsizetype(nEnd - nBegin));
        if (pEnd && line.endsWith('\r'))
            line.chop(1);
        nWritten += !IsScriptLineSkipped(line);
        nBegin = nEnd + 1;
    }
    return nWritten;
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
    fx.link->Exchange(controller);
    fx.adapter->ClearLog();

    const auto pSink = std::make_shared<CStatusSink>();
    ScriptThreadProc(SScriptJob{fx.strPath, pSink, fx.link});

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
    if ((pSink->Has(STATUS_INVALID_ADDRESS) || pSink->Has(STATUS_INVALID_DATA)) && !commands.empty())
        std::abort();
    if (!pSink->Any() && nWrites != WrittenLines(data, size))
        std::abort();
    fx.link->Reset();
    return 0;
}
