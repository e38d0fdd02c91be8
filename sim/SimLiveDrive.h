#pragma once
// A drive that runs (PALOMIR_SIM_LIVE=1): the simulated drive changes a few bytes of its
// internal RAM by itself. 0x8100 holds a 32-bit little-endian count of milliseconds since the
// drive started; 0x8104 to 0x810F take new values now and then, one byte every STEP_MS. The
// bytes are brought up to date from a clock whenever the adapter reads drive memory, so the
// same clock readings always give the same bytes.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class CSimLiveDrive
{
public:
    static constexpr std::uint32_t COUNTER_ADDRESS = 0x8100;
    static constexpr std::uint32_t PATTERN_ADDRESS = 0x8104;
    static constexpr std::uint32_t PATTERN_BYTES = 12;
    static constexpr std::uint32_t STEP_MS = 250;

    // Milliseconds since the drive started; never goes back.
    using Clock = std::function<std::uint64_t()>;

    // Without a clock, the steady clock from this moment.
    explicit CSimLiveDrive(Clock clock = {});

    // Writes what the drive has changed since the last call into the internal RAM window
    // (pRamInt is drive address 0x8000, nSize bytes).
    void Advance(std::uint8_t* pRamInt, std::size_t nSize);

    // The value that step nStep writes, into pattern byte nStep % PATTERN_BYTES.
    static std::uint8_t PatternByte(std::uint64_t nStep);

    // PALOMIR_SIM_LIVE's value: 1, yes, true, on (any case) switch the running drive on.
    static bool IsOnValue(const QString& strValue);

private:
    Clock m_clock;
    std::uint64_t m_nStepsDone = 0;  // pattern steps already written
};
