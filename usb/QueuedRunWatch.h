#pragma once
// When a queued run of transfers stops waiting for its completions. Transfers on one endpoint
// complete in order, so each one's time-out counts from the moment it becomes the oldest in
// flight, not from its submission: a command queued behind slow ones keeps its whole time.
// And a run whose event handling keeps failing gives up after a bounded number of attempts
// instead of waiting for completions that can no longer be collected, with the link held.
// The libusb back end asks it between two rounds of event handling; it knows no libusb.

#include <algorithm>
#include <chrono>

class CQueuedRunWatch
{
public:
    using Clock = std::chrono::steady_clock;

    // Failed rounds of event handling a run survives; the next one ends it.
    static constexpr int MAX_EVENT_FAILURES = 10;
    // The longest single wait for events, so the run looks at its deadline often enough.
    static constexpr std::chrono::milliseconds MAX_WAIT{100};

    enum class EEventsFailed
    {
        Retry,   // cancel what is in flight and keep collecting
        GiveUp,  // stop waiting: the completions cannot be collected
    };

    // A time-out of 0 means none. The first transfer becomes the oldest at tStart.
    CQueuedRunWatch(std::chrono::milliseconds timeout, Clock::time_point tStart)
        : m_timeout(timeout), m_tOldestSince(tStart)
    {
    }

    // The oldest transfer in flight completed at t; the next one is the oldest from then on.
    void OldestCompleted(Clock::time_point t) { m_tOldestSince = t; }

    // Whether the oldest transfer in flight has had its whole time-out by tNow.
    bool IsOldestOverdue(Clock::time_point tNow) const
    {
        return m_timeout.count() > 0 && tNow - m_tOldestSince >= m_timeout;
    }

    // How long the next round of event handling may wait.
    std::chrono::milliseconds NextWait(Clock::time_point tNow) const
    {
        if (m_timeout.count() == 0)
            return MAX_WAIT;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_tOldestSince + m_timeout - tNow);
        return std::clamp(left, std::chrono::milliseconds(0), MAX_WAIT);
    }

    // A round of event handling failed.
    EEventsFailed EventsFailed()
    {
        return ++m_nEventFailures > MAX_EVENT_FAILURES ? EEventsFailed::GiveUp : EEventsFailed::Retry;
    }

private:
    std::chrono::milliseconds m_timeout;
    Clock::time_point m_tOldestSince;
    int m_nEventFailures = 0;
};
