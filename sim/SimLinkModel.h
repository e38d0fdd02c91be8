#pragma once
// A full-speed bulk pipe in time (PALOMIR_SIM_LINK=fullspeed): frames of 1 ms, each carrying
// at most 19 bulk packets of at most 64 bytes. A transfer takes one packet per 64 bytes (at
// least one); it completes at the end of the frame that carries its last packet. Transfers
// are carried in the order they are placed and fill each frame, so a synchronous transfer,
// placed only once the one before it has completed, starts in the next frame at the earliest.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

// The model's time, injectable so that tests need not wait for real frames.
class ISimClock
{
public:
    virtual ~ISimClock() = default;
    virtual std::chrono::nanoseconds Now() = 0;  // from any fixed origin
    virtual void SleepUntil(std::chrono::nanoseconds t) = 0;
};

// steady_clock, and a real sleep.
std::shared_ptr<ISimClock> SteadySimClock();

class CSimFullSpeedLink
{
public:
    static constexpr std::uint32_t PACKETS_PER_FRAME = 19;
    static constexpr std::uint32_t PACKET_SIZE = 64;

    // A shorter frame runs the same model time-scaled (benchmarks).
    explicit CSimFullSpeedLink(std::chrono::nanoseconds frame = std::chrono::milliseconds(1),
                               std::shared_ptr<ISimClock> pClock = nullptr);

    std::chrono::nanoseconds Frame() const { return m_frame; }
    std::chrono::nanoseconds Now() { return m_pClock->Now(); }
    void SleepUntil(std::chrono::nanoseconds t) { m_pClock->SleepUntil(t); }

    // Places a transfer of nBytes submitted at tSubmit behind every transfer placed before
    // it; returns its completion time. Does not wait.
    std::chrono::nanoseconds Place(std::uint32_t nBytes, std::chrono::nanoseconds tSubmit);
    // A synchronous transfer submitted now: places it and waits until it completes.
    void Carry(std::uint32_t nBytes);

    static std::uint32_t Packets(std::uint32_t nBytes) { return nBytes == 0 ? 1 : (nBytes + PACKET_SIZE - 1) / PACKET_SIZE; }

private:
    const std::chrono::nanoseconds m_frame;
    const std::shared_ptr<ISimClock> m_pClock;
    std::mutex m_mutex;
    std::int64_t m_nFrame = -1;  // the last frame that carries packets, counted from time 0
    std::uint32_t m_nUsed = 0;   // packets in it
};
