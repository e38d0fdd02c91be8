#include "sim/SimLiveDrive.h"

#include <chrono>

namespace {

constexpr std::uint32_t kRamIntBase = 0x8000;

} // namespace

CSimLiveDrive::CSimLiveDrive(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        const auto start = std::chrono::steady_clock::now();
        m_clock = [start] {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        };
    }
}

std::uint8_t CSimLiveDrive::PatternByte(std::uint64_t nStep)
{
    // splitmix64 of the step: fixed seed, so every run shows the same sequence.
    std::uint64_t z = nStep + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint8_t>(z ^ (z >> 31));
}

void CSimLiveDrive::Advance(std::uint8_t* pRamInt, std::size_t nSize)
{
    const std::size_t nCounter = COUNTER_ADDRESS - kRamIntBase;
    const std::size_t nPattern = PATTERN_ADDRESS - kRamIntBase;
    if (pRamInt == nullptr || nSize < nPattern + PATTERN_BYTES)
        return;
    const std::uint64_t nNow = m_clock();
    const auto nMillis = static_cast<std::uint32_t>(nNow);  // wraps like a 32-bit counter
    for (std::size_t i = 0; i < 4; ++i)
        pRamInt[nCounter + i] = static_cast<std::uint8_t>(nMillis >> (8 * i));

    // Each step rewrites one byte; a byte the host wrote in between stays until its next turn.
    // After a long pause only the last round of steps can still show.
    const std::uint64_t nSteps = nNow / STEP_MS;
    std::uint64_t nFirst = m_nStepsDone + 1;
    if (nSteps >= PATTERN_BYTES && nFirst < nSteps - PATTERN_BYTES + 1)
        nFirst = nSteps - PATTERN_BYTES + 1;
    for (std::uint64_t nStep = nFirst; nStep <= nSteps; ++nStep)
        pRamInt[nPattern + nStep % PATTERN_BYTES] = PatternByte(nStep);
    if (nSteps > m_nStepsDone)
        m_nStepsDone = nSteps;
}

bool CSimLiveDrive::IsOnValue(const QString& strValue)
{
    const QString str = strValue.trimmed().toLower();
    return str == QLatin1String("1") || str == QLatin1String("yes") || str == QLatin1String("true")
        || str == QLatin1String("on");
}
