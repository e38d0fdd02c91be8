#pragma once
// The change scanner's candidates: the addresses of a range whose value (of a TYPE, at every
// byte or aligned to the type's size) has met every pass's condition so far. Each pass is
// given the range's bytes as read now and keeps the candidates of the pass before for which
// its condition holds. The last passes are kept for Undo: each as one bit per address plus
// the bytes it read, so a 256 KiB range at every byte costs 288 KiB a pass. Widget-free and
// single-threaded: one worker or the user-interface thread at a time.

#include "drive/ScanStep.h"
#include "platform/ValueType.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

struct SScanSetup
{
    std::uint32_t nStart = 0;
    std::uint32_t nEnd = 0;  // inclusive
    SValueType type;
    bool bAligned = false;  // only addresses that are multiples of the type's size
};

class CChangeScanner
{
public:
    // Passes Undo can go back (the current pass is kept besides them).
    static constexpr int UNDO_DEPTH = 8;

    explicit CChangeScanner(const SScanSetup& setup);

    const SScanSetup& Setup() const { return m_setup; }
    // The bytes each pass is given: the whole range.
    std::uint32_t ByteCount() const { return m_setup.nEnd - m_setup.nStart + 1; }
    // The addresses that may be candidates: those whose whole value lies in the range.
    std::size_t SlotCount() const { return m_nSlots; }
    std::uint32_t SlotAddress(std::size_t nSlot) const { return m_nFirst + std::uint32_t(nSlot * m_nStep); }

    // Keeps the candidates for which the step holds, given the range's bytes as read now.
    // False, and nothing changes, when the bytes are not the range's count, or the step
    // compares with a pass before and there is none, or is "any" after the first.
    bool Apply(const SScanStep& step, std::vector<std::uint8_t> bytes);
    // Back one pass (the oldest kept is the limit); false when there is none to go back to.
    bool Undo();
    bool CanUndo() const { return m_passes.size() > 1; }
    // Starts again: no pass, no candidate.
    void Reset();

    // Passes made so far (an Undo takes one away); 0 before the first.
    int PassCount() const { return m_nPassCount; }
    std::uint64_t CandidateCount() const { return m_passes.empty() ? 0 : m_passes.back().nCount; }
    // The candidates' addresses, ascending, at most nMax of them.
    std::vector<std::uint32_t> Candidates(std::size_t nMax = std::numeric_limits<std::size_t>::max()) const;
    // The value at a slot's address as the last pass read it, and as the pass before read it
    // (nothing when there is no pass before, or no pass at all).
    std::optional<std::int64_t> CurrentValue(std::uint32_t nAddress) const;
    std::optional<std::int64_t> PreviousValue(std::uint32_t nAddress) const;

    // What the passes kept take: bit maps and bytes read.
    std::size_t MemoryBytes() const;

private:
    struct SPass
    {
        std::vector<std::uint64_t> keep;  // one bit per slot
        std::vector<std::uint8_t> bytes;  // the range as this pass read it
        std::uint64_t nCount = 0;
    };

    std::optional<std::int64_t> ValueIn(const SPass& pass, std::uint32_t nAddress) const;

    SScanSetup m_setup;
    std::uint32_t m_nFirst = 0;  // the first slot's address
    std::uint32_t m_nStep = 1;
    std::size_t m_nSlots = 0;
    std::deque<SPass> m_passes;  // the current pass last
    int m_nPassCount = 0;
};
