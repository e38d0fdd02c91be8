/*
 * Models link time by booking packets into frames of fixed length: Place returns when a transfer's
 * last frame ends, and Carry also waits for that moment on the clock.
 */
#include "sim/SimLinkModel.h"

#include <algorithm>
#include <thread>

namespace {

class CSteadySimClock : public ISimClock
{
public:
    std::chrono::nanoseconds Now() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }
    void SleepUntil(std::chrono::nanoseconds t) override
    {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(t)));
    }
};

} // namespace

std::shared_ptr<ISimClock> SteadySimClock()
{
    return std::make_shared<CSteadySimClock>();
}

CSimFullSpeedLink::CSimFullSpeedLink(std::chrono::nanoseconds frame, std::shared_ptr<ISimClock> pClock)
    : m_frame(std::max(frame, std::chrono::nanoseconds(1))), m_pClock(pClock ? std::move(pClock) : SteadySimClock())
{
}

std::chrono::nanoseconds CSimFullSpeedLink::Place(std::uint32_t nBytes, std::chrono::nanoseconds tSubmit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Booking never goes back: an earlier submit time continues in the last booked frame, behind
    // the packets already there.
    std::int64_t nFrame = std::max<std::int64_t>(tSubmit / m_frame, m_nFrame);
    std::uint32_t nUsed = nFrame == m_nFrame ? m_nUsed : 0;
    for (std::uint32_t nLeft = Packets(nBytes); nLeft > 0;) {
        if (nUsed == PACKETS_PER_FRAME) {
            ++nFrame;
            nUsed = 0;
        }
        // With room for 5 packets and 7 left, 5 go here and 2 into the next frame.
        const std::uint32_t nTake = std::min(nLeft, PACKETS_PER_FRAME - nUsed);
        nUsed += nTake;
        nLeft -= nTake;
    }
    m_nFrame = nFrame;
    m_nUsed = nUsed;
    return (nFrame + 1) * m_frame;
}

void CSimFullSpeedLink::Carry(std::uint32_t nBytes)
{
    SleepUntil(Place(nBytes, Now()));
}
