/*
 * Collects hotplug events and link reports so that a test can compare them with an expected list.
 * CHotplugLog hands out a callback that notes the event and the calling thread, while
 * CLinkReportLog is itself the reporter that link code calls. Each log guards its lists with its
 * own mutex, and readers get copies, so a test may look while another thread still reports.
 * Reading the hotplug log leaves it as it is; taking the link reports empties it.
 */
#pragma once
// Recorders for tests of the link: what a hotplug monitor calls back, and what link code
// reports, each in order and from any thread.

#include "usb/HotplugMonitor.h"
#include "usb/LinkReporter.h"

#include <QMetaType>
#include <QVector>

#include <mutex>
#include <thread>

struct SHotplugSeen
{
    EHotplugEvent event;
    bool bAdapter;
    bool operator==(const SHotplugSeen& o) const { return event == o.event && bAdapter == o.bAdapter; }
};

class CHotplugLog
{
public:
    HotplugCallback Callback()
    {
        // The callback keeps a bare pointer to this log, so the log must outlive whatever may
        // still call it.
        return [this](EHotplugEvent event, bool bAdapter) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Both lists grow under one lock, so entry i of Threads() belongs to entry i of
            // Seen().
            m_seen.append({event, bAdapter});
            m_threads.append(std::this_thread::get_id());
        };
    }
    QVector<SHotplugSeen> Seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    // Takes no lock itself: Seen() does, and std::mutex must not be locked twice by one thread.
    int Count() const { return int(Seen().size()); }
    QVector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    QVector<SHotplugSeen> m_seen;
    QVector<std::thread::id> m_threads;
};

struct SLinkReport
{
    enum EKind
    {
        Error,
        Disconnected,
        Connected,
    } kind;
    // Stays 0 for kinds without a status, so that == can compare both fields.
    unsigned nStatus = 0;
    bool operator==(const SLinkReport& o) const { return kind == o.kind && nStatus == o.nStatus; }
};
Q_DECLARE_METATYPE(QVector<SLinkReport>)

inline SLinkReport UsbErrorReport() { return {SLinkReport::Error, 150}; }
inline SLinkReport DisconnectedReport() { return {SLinkReport::Disconnected, 0}; }
inline SLinkReport ConnectedReport() { return {SLinkReport::Connected, 0}; }

class CLinkReportLog : public ILinkReporter
{
public:
    void Error(unsigned nStatus) override { Add({SLinkReport::Error, nStatus}); }
    void Disconnected() override { Add({SLinkReport::Disconnected, 0}); }
    void Connected() override { Add({SLinkReport::Connected, 0}); }

    // What was reported so far, handed back once.
    QVector<SLinkReport> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copying and emptying under one lock puts a report in this Take or the next, not in both.
        return std::exchange(m_reports, {});
    }

private:
    void Add(const SLinkReport& report)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.append(report);
    }

    std::mutex m_mutex;
    QVector<SLinkReport> m_reports;
};
