#pragma once
// Small helpers shared by the benchmark programs: clocks, medians, a message sink.

#include "platform/Messages.h"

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

// Receives posted messages and remembers whether a given one arrived.
class CBenchSink : public QObject
{
public:
    CBenchSink() : m_handle(this) {}
    HWND Handle() const { return m_handle.Handle(); }
    bool Seen(UINT msg) const { return std::find(m_seen.begin(), m_seen.end(), msg) != m_seen.end(); }
    void Clear() { m_seen.clear(); }
    void WaitFor(UINT msg)
    {
        while (!Seen(msg))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CPostedMessageEvent::EventType()) {
            m_seen.push_back(static_cast<CPostedMessageEvent*>(e)->message);
            return true;
        }
        return QObject::event(e);
    }

private:
    CWindowHandle m_handle;
    std::vector<UINT> m_seen;
};

// One result row: prints "name  measured  floor  ratio  goal".
void PrintRow(const char* pszName, double measured, double floor, double goal, const char* pszUnit);
