#pragma once
// What a long session costs the process, read from /proc/self, and the watchdog that stops a
// run whose step does not finish in time.

#include <atomic>
#include <cstdint>
#include <thread>

class CSoakReport;

struct SSoakResources
{
    long long nRssKiB = 0;
    long long nHeapKiB = 0;  // live heap allocations: grows only with what the program keeps
    int nFds = 0;
    int nThreads = 0;
};

SSoakResources MeasureResources();

// Watches the report's step: a step that runs longer than the limit is reported with the seed
// and the step number, and the process ends at once with exit code 3 (a hang cannot be
// unwound from another thread).
class CSoakWatchdog
{
public:
    CSoakWatchdog(const CSoakReport& report, int nLimitMs);
    ~CSoakWatchdog();
    CSoakWatchdog(const CSoakWatchdog&) = delete;
    CSoakWatchdog& operator=(const CSoakWatchdog&) = delete;

private:
    void Run();

    const CSoakReport& m_report;
    const int m_nLimitMs;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
