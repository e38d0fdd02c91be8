/*
 * Samples the process's memory, descriptors and threads for comparison with another sample, and
 * ends a run that hangs. The watchdog polls the report's step number from its own thread and
 * restarts its timer when the number changes. Its first poll starts the timer too, so work before
 * the first step falls under the same limit.
 */
#include "soak/SoakResources.h"

#include "soak/SoakInvariants.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

long long StatusKiB(const char* pszField)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray field(pszField);
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A line such as "VmRSS: 5120 kB" gives 5120.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int EntryCount(const QString& strDir)
{
    // System is needed to list descriptors whose link names a socket or pipe instead of a file on
    // disk.
    return int(QDir(strDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

SSoakResources MeasureResources()
{
    SSoakResources r;
    r.nRssKiB = StatusKiB("VmRSS:");
    const struct mallinfo2 heap = mallinfo2();
    r.nHeapKiB = static_cast<long long>((heap.uordblks + heap.hblkhd) / 1024);
    r.nFds = EntryCount(QStringLiteral("/proc/self/fd"));
    r.nThreads = EntryCount(QStringLiteral("/proc/self/task"));
    return r;
}

CSoakWatchdog::CSoakWatchdog(const CSoakReport& report, int nLimitMs)
    : m_report(report), m_nLimitMs(nLimitMs), m_thread([this] { Run(); })
{
}

CSoakWatchdog::~CSoakWatchdog()
{
    m_bStop = true;
    m_thread.join();
}

void CSoakWatchdog::Run()
{
    using namespace std::chrono;
    int nStep = -1;
    auto tStart = steady_clock::now();
    while (!m_bStop.load()) {
        std::this_thread::sleep_for(milliseconds(100));
        const int nNow = m_report.Step();
        if (nNow != nStep) {
            nStep = nNow;
            tStart = steady_clock::now();
            continue;
        }
        if (duration_cast<milliseconds>(steady_clock::now() - tStart).count() > m_nLimitMs) {
            std::printf("soak: violation (seed %u, step %d, %s): the step did not finish within %d ms\n",
                        m_report.Seed(), nStep, m_report.Op(), m_nLimitMs);
            std::fflush(stdout);
            // _Exit runs no destructors or exit handlers, which could wait for the hung thread. It
            // need not flush stdout either, hence the fflush before it.
            std::_Exit(3);
        }
    }
}
