/*
 * Narrows a memory range down to the addresses whose values meet a chain of conditions. Apply
 * takes the bytes of the whole range for each pass and builds a bitmap with one bit per slot, a
 * slot being a possible start address of a value. Each new bitmap is masked with the previous one,
 * so a dropped slot comes back only through Undo or Reset. Narrow turns the run-time type and
 * alignment into template arguments for the inner loop. Passes keep their own bytes and bitmap:
 * the newest serves Candidates and CurrentValue, the one before it PreviousValue.
 */
#include "drive/ChangeScanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// Reads a value at any address: memcpy avoids a misaligned access, which unaligned scans would
// otherwise cause. Bytes are swapped only when the data's order differs from the machine's, and
// the work is done unsigned so that the sign appears only in the final cast.
template <class T, bool bBigEndian>
inline T Load(const std::uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U u;
    std::memcpy(&u, p, sizeof u);
    if constexpr (sizeof(U) > 1 && bBigEndian == (std::endian::native == std::endian::little)) {
        if constexpr (sizeof(U) == 2)
            u = U(__builtin_bswap16(u));
        else
            u = U(__builtin_bswap32(u));
    }
    return static_cast<T>(u);
}

// 64 flags of 0 or 1 to 64 bits, flag k to bit k: a multiply gathers eight bytes' low bits
// into the top byte without carries.
inline std::uint64_t PackFlags(const std::uint8_t* pFlags)
{
    std::uint64_t nBits = 0;
    for (int j = 0; j < 8; ++j) {
        std::uint64_t x;
        std::memcpy(&x, pFlags + 8 * j, sizeof x);
        if constexpr (std::endian::native != std::endian::little) {
            std::uint64_t nByte = 0;
            for (int k = 0; k < 8; ++k)
                nByte |= std::uint64_t(pFlags[8 * j + k]) << k;
            nBits |= nByte << (8 * j);
        } else {
            // Flag k sits at bit 8k, and the multiplier has a bit at 56 - 7k, so their product
            // lands on bit 56 + k. Flag 3, for example, moves from bit 24 by 35 to bit 59, which
            // is bit 3 after the shift. This needs flags of exactly 0 or 1.
            nBits |= ((x * 0x0102040810204080ull) >> 56) << (8 * j);
        }
    }
    return nBits;
}

// Narrows one pass: for every slot kept before (all slots on a first pass, pPrev null), keeps
// it when pred(old, now) holds. Whole words of dropped slots are skipped; a word of slots is
// tested in one loop the compiler can vectorise, then packed.
template <class T, bool bBigEndian, std::size_t nStep, class Pred>
std::uint64_t NarrowSlots(const std::uint8_t* pOld, const std::uint8_t* pNew, std::size_t nSlots,
                          const std::uint64_t* pPrev, std::uint64_t* pOut, Pred pred)
{
    std::uint64_t nCount = 0;
    const std::size_t nWords = (nSlots + 63) / 64;
    alignas(16) std::uint8_t flags[64];
    for (std::size_t w = 0; w < nWords; ++w) {
        const std::size_t nFirst = w * 64;
        const std::size_t n = std::min<std::size_t>(64, nSlots - nFirst);
        std::uint64_t nPrev = pPrev != nullptr ? pPrev[w] : ~std::uint64_t(0);
        // Clears the bits past the last slot. With 70 slots the second word has n = 6 and mask
        // 0x3F. The test for n < 64 also avoids a shift by 64, which is undefined.
        if (n < 64)
            nPrev &= (std::uint64_t(1) << n) - 1;
        if (nPrev == 0) {
            pOut[w] = 0;
            continue;
        }
        const std::uint8_t* pO = pOld + nFirst * nStep;
        const std::uint8_t* pN = pNew + nFirst * nStep;
        if (n == 64) {
            for (std::size_t k = 0; k < 64; ++k)
                flags[k] = pred(Load<T, bBigEndian>(pO + k * nStep), Load<T, bBigEndian>(pN + k * nStep)) ? 1 : 0;
        } else {
            // PackFlags reads all 64 flags, so those past n must not hold values left from the
            // word before.
            std::memset(flags, 0, sizeof flags);
            for (std::size_t k = 0; k < n; ++k)
                flags[k] = pred(Load<T, bBigEndian>(pO + k * nStep), Load<T, bBigEndian>(pN + k * nStep)) ? 1 : 0;
        }
        // The loop tests dropped slots too, to stay free of branches on the bitmap; this mask
        // removes them again.
        const std::uint64_t nKeep = PackFlags(flags) & nPrev;
        pOut[w] = nKeep;
        nCount += std::uint64_t(std::popcount(nKeep));
    }
    return nCount;
}

// The pointers belong to the passes in Apply. pOld and pNew point at the first slot, not at the
// range's start; pPrev is null on a first pass.
struct SNarrowArgs
{
    const std::uint8_t* pOld;
    const std::uint8_t* pNew;
    std::size_t nSlots;
    const std::uint64_t* pPrev;
    std::uint64_t* pOut;
};

template <class T, bool bBigEndian, std::size_t nStep>
std::uint64_t NarrowBy(const SNarrowArgs& a, const SScanStep& step)
{
    using U = std::make_unsigned_t<T>;
    const T v = static_cast<T>(step.nValue);
    const T hi = static_cast<T>(step.nHigh);
    const U by = static_cast<U>(step.nBy);
    // Each condition becomes its own copy of NarrowSlots, so the switch is run once per pass and
    // not once per slot.
    const auto run = [&](auto pred) {
        return NarrowSlots<T, bBigEndian, nStep>(a.pOld, a.pNew, a.nSlots, a.pPrev, a.pOut, pred);
    };
    switch (step.condition) {
    case EScanCondition::Any: return run([](T, T) { return true; });
    case EScanCondition::Equal: return run([v](T, T now) { return now == v; });
    case EScanCondition::NotEqual: return run([v](T, T now) { return now != v; });
    case EScanCondition::InRange: return run([v, hi](T, T now) { return v <= now && now <= hi; });
    case EScanCondition::Changed: return run([](T old, T now) { return now != old; });
    case EScanCondition::Unchanged: return run([](T old, T now) { return now == old; });
    // Order follows the type: a byte going from 0x7F to 0x80 has risen as unsigned (127 to 128)
    // but fallen as signed (127 to -128).
    case EScanCondition::Increased: return run([](T old, T now) { return now > old; });
    case EScanCondition::Decreased: return run([](T old, T now) { return now < old; });
    // Differences modulo the type's width: a counter that wrapped still went up by N.
    case EScanCondition::IncreasedBy: return run([by](T old, T now) { return U(U(now) - U(old)) == by; });
    // For one unsigned byte going from 4 to 250, 4 - 250 is -246, which the cast to U turns into
    // 10. The outer cast is needed because narrow types are subtracted as int.
    case EScanCondition::DecreasedBy: return run([by](T old, T now) { return U(U(old) - U(now)) == by; });
    }
    return 0;
}

template <class T, bool bBigEndian>
std::uint64_t NarrowStep(const SNarrowArgs& a, const SScanStep& step, bool bAligned)
{
    // The distance between slots is a compile-time constant in both cases: the value's size when
    // aligned, otherwise one byte, so that neighbouring slots overlap.
    return bAligned ? NarrowBy<T, bBigEndian, sizeof(T)>(a, step) : NarrowBy<T, bBigEndian, 1>(a, step);
}

std::uint64_t Narrow(const SValueType& type, bool bAligned, const SNarrowArgs& a, const SScanStep& step)
{
    const bool bBig = !type.bLittle;
    switch (type.nBytes) {
    // A single byte has no byte order, so the true passed here has no effect.
    case 1: return type.bSigned ? NarrowStep<std::int8_t, true>(a, step, bAligned)
                                : NarrowStep<std::uint8_t, true>(a, step, bAligned);
    case 2:
        if (type.bSigned)
            return bBig ? NarrowStep<std::int16_t, true>(a, step, bAligned) : NarrowStep<std::int16_t, false>(a, step, bAligned);
        return bBig ? NarrowStep<std::uint16_t, true>(a, step, bAligned) : NarrowStep<std::uint16_t, false>(a, step, bAligned);
    // Every width other than 1 and 2 is handled as four bytes.
    default:
        if (type.bSigned)
            return bBig ? NarrowStep<std::int32_t, true>(a, step, bAligned) : NarrowStep<std::int32_t, false>(a, step, bAligned);
        return bBig ? NarrowStep<std::uint32_t, true>(a, step, bAligned) : NarrowStep<std::uint32_t, false>(a, step, bAligned);
    }
}

} // namespace

// Slot addresses are worked out in 64 bits, so an end of 0xFFFFFFFF plus one does not wrap.
// Example: an aligned two-byte type over 0x1001 to 0x1008 has its first slot at 0x1002 and its
// last possible start at 0x1007, which gives 5 / 2 + 1 = 3 slots: 0x1002, 0x1004 and 0x1006.
CChangeScanner::CChangeScanner(const SScanSetup& setup) : m_setup(setup)
{
    const std::uint64_t nSize = std::uint64_t(setup.type.nBytes);
    m_nStep = setup.bAligned ? std::uint32_t(nSize) : 1;
    const std::uint64_t nFirst = (std::uint64_t(setup.nStart) + m_nStep - 1) / m_nStep * m_nStep;
    const std::uint64_t nLastStart = std::uint64_t(setup.nEnd) + 1 >= nSize ? std::uint64_t(setup.nEnd) + 1 - nSize : 0;
    m_nFirst = std::uint32_t(nFirst);
    // The last test catches a range shorter than one value, where nLastStart was set to 0: a
    // two-byte type over 0 to 0 passes the first two tests but fails 1 >= 2.
    if (setup.nEnd >= setup.nStart && nFirst <= nLastStart && std::uint64_t(setup.nEnd) + 1 >= nFirst + nSize)
        m_nSlots = std::size_t((nLastStart - nFirst) / m_nStep + 1);
}

// Takes the bytes of the whole range, from its start even when the first slot lies later. False
// leaves the scanner as it was: wrong size, a first step that compares with an earlier pass, or
// Any on a later one.
bool CChangeScanner::Apply(const SScanStep& step, std::vector<std::uint8_t> bytes)
{
    const bool bFirst = m_passes.empty();
    if (bytes.size() != ByteCount() || (bFirst && step.NeedsPrevious())
        || (!bFirst && step.condition == EScanCondition::Any))
        return false;
    SPass pass;
    pass.bytes = std::move(bytes);
    pass.keep.resize((m_nSlots + 63) / 64);
    const std::size_t nOffset = m_nFirst - m_setup.nStart;
    const SPass* pPrev = bFirst ? nullptr : &m_passes.back();
    // A first pass has nothing older, so its own bytes stand in as the old values. No condition
    // that looks at them gets here, because NeedsPrevious() was refused above.
    const SNarrowArgs args{(pPrev != nullptr ? pPrev->bytes.data() : pass.bytes.data()) + nOffset,
                           pass.bytes.data() + nOffset, m_nSlots, pPrev != nullptr ? pPrev->keep.data() : nullptr,
                           pass.keep.data()};
    pass.nCount = m_nSlots > 0 ? Narrow(m_setup.type, m_setup.bAligned, args, step) : 0;
    m_passes.push_back(std::move(pass));
    // The newest pass plus UNDO_DEPTH older ones are kept. m_nPassCount still counts the passes
    // dropped here.
    if (m_passes.size() > std::size_t(UNDO_DEPTH) + 1)
        m_passes.pop_front();
    ++m_nPassCount;
    return true;
}

bool CChangeScanner::Undo()
{
    if (!CanUndo())
        return false;
    // The pass before becomes current again with its own bytes and bitmap, so nothing is computed
    // or read anew.
    m_passes.pop_back();
    --m_nPassCount;
    return true;
}

void CChangeScanner::Reset()
{
    m_passes.clear();
    m_nPassCount = 0;
}

// Addresses come out in ascending order, at most nMax of them.
std::vector<std::uint32_t> CChangeScanner::Candidates(std::size_t nMax) const
{
    std::vector<std::uint32_t> out;
    if (m_passes.empty())
        return out;
    const std::vector<std::uint64_t>& keep = m_passes.back().keep;
    out.reserve(std::min<std::uint64_t>(nMax, m_passes.back().nCount));
    for (std::size_t w = 0; w < keep.size() && out.size() < nMax; ++w) {
        // Visits only the set bits: countr_zero finds the lowest, and nBits & (nBits - 1) clears
        // it. Bit 3 of word 1 is slot 67.
        for (std::uint64_t nBits = keep[w]; nBits != 0 && out.size() < nMax; nBits &= nBits - 1)
            out.push_back(SlotAddress(w * 64 + std::size_t(std::countr_zero(nBits))));
    }
    return out;
}

// Only asks that the whole value lies inside the range. An address that was dropped, or that is
// not on a slot, still gives its value.
std::optional<std::int64_t> CChangeScanner::ValueIn(const SPass& pass, std::uint32_t nAddress) const
{
    if (nAddress < m_setup.nStart || std::uint64_t(nAddress) + m_setup.type.nBytes > std::uint64_t(m_setup.nEnd) + 1)
        return std::nullopt;
    return DecodeValue(m_setup.type, pass.bytes.data() + (nAddress - m_setup.nStart));
}

std::optional<std::int64_t> CChangeScanner::CurrentValue(std::uint32_t nAddress) const
{
    return m_passes.empty() ? std::nullopt : ValueIn(m_passes.back(), nAddress);
}

std::optional<std::int64_t> CChangeScanner::PreviousValue(std::uint32_t nAddress) const
{
    // Needs two kept passes. After an Undo, "previous" moves back by one as well.
    return m_passes.size() < 2 ? std::nullopt : ValueIn(m_passes[m_passes.size() - 2], nAddress);
}

// Counts what the passes' vectors have reserved, not just what they use; the small SPass objects
// themselves are left out.
std::size_t CChangeScanner::MemoryBytes() const
{
    std::size_t n = 0;
    for (const SPass& pass : m_passes)
        n += pass.keep.capacity() * sizeof(std::uint64_t) + pass.bytes.capacity();
    return n;
}
