#pragma once
// Small helpers shared by the benchmark programs: clocks, medians, a worker sink.

#include "drive/ReportRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A worker's sink whose reports arrive queued, as the frame's do; remembers which workers
// reported that they finished.
class CBenchSink : public QObject
{
public:
    CBenchSink() : m_pRelay(CReportRelay::Create())
    {
        m_pRelay->Connect(&CReportRelay::WorkerFinished, this, [this](EWorker worker) { m_seen.push_back(worker); });
    }
    WorkerSinkPtr Sink() const { return m_pRelay; }
    bool Seen(EWorker worker) const { return std::find(m_seen.begin(), m_seen.end(), worker) != m_seen.end(); }
    void Clear() { m_seen.clear(); }
    void WaitFor(EWorker worker)
    {
        while (!Seen(worker))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

private:
    std::shared_ptr<CReportRelay> m_pRelay;
    std::vector<EWorker> m_seen;
};

// One result row: prints "name  measured  floor  ratio  goal".
void PrintRow(const char* pszName, double measured, double floor, double goal, const char* pszUnit);
