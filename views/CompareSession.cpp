/*
 * Compares a kept copy of a view's bytes with a fixed reference and answers where the two differ.
 * Accept() takes in what was read, and when a byte changed MakeRuns() derives the whole run list
 * again before Changed goes out. The address lookups search that list by halves, so it must stay
 * sorted by nStart.
 */
#include "views/CompareSession.h"

#include <algorithm>
#include <cstring>

CCompareSession::CCompareSession(QString strReferenceName, std::uint32_t nBase, std::vector<std::uint8_t> reference,
                                 std::vector<std::uint8_t> image, QObject* pParent)
    : QObject(pParent), m_strReferenceName(std::move(strReferenceName)), m_nBase(nBase),
      m_reference(std::move(reference)), m_image(std::move(image))
{
    // Cut at the end of the address space.
    const std::uint64_t nRoom = 0x100000000ull - nBase;
    if (m_reference.size() > nRoom)
        m_reference.resize(std::size_t(nRoom));
    // MakeRuns() passes one length for both buffers, so they must be equally long. Bytes added
    // here are zero.
    m_image.resize(m_reference.size());
    MakeRuns();
}

void CCompareSession::Accept(std::uint32_t nAddress, const std::uint8_t* pBytes, std::uint32_t nCount)
{
    // The read is clipped to the compared range, in 64 bits so that address plus count cannot
    // wrap. With base 0x100, a read of 0x20 bytes at 0xF0 gives nFirst 0x100 and nEnd 0x110: the
    // first 0x10 bytes read are skipped and the other 0x10 go to the start of the image.
    const std::uint64_t nFirst = std::max<std::uint64_t>(nAddress, m_nBase);
    const std::uint64_t nEnd = std::min<std::uint64_t>(std::uint64_t(nAddress) + nCount, EndAddress());
    if (nFirst >= nEnd)
        return;
    std::uint8_t* pImage = m_image.data() + (nFirst - m_nBase);
    const std::uint8_t* pRead = pBytes + (nFirst - nAddress);
    const std::size_t nSize = std::size_t(nEnd - nFirst);
    if (std::memcmp(pImage, pRead, nSize) == 0)
        return;
    std::memcpy(pImage, pRead, nSize);
    // The runs come before the signal, so that listeners find the new list. Pointers handed out by
    // RunAt(), NextRun() and PreviousRun() point into the old list and must not be used after
    // this.
    MakeRuns();
    emit Changed();
}

void CCompareSession::MakeRuns()
{
    m_runs = DifferenceRuns(m_nBase, m_image.data(), m_reference.data(), static_cast<std::uint32_t>(m_image.size()));
}

std::uint64_t CCompareSession::DifferentCount() const
{
    std::uint64_t n = 0;
    for (const SDifferenceRun& run : m_runs)
        n += run.Length();
    return n;
}

const SDifferenceRun* CCompareSession::RunAt(std::uint32_t nAddress) const
{
    // The last run starting at or before nAddress.
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), nAddress,
                                     [](std::uint32_t n, const SDifferenceRun& run) { return n < run.nStart; });
    // Here every run starts after nAddress, and there is none before it to look at.
    if (it == m_runs.begin())
        return nullptr;
    const SDifferenceRun& run = *(it - 1);
    // The run starts at or before nAddress, so the difference cannot wrap. For a run at 0x10 of
    // length 3, address 0x12 gives 2 and is inside, 0x13 gives 3 and is not.
    return nAddress - run.nStart < run.Length() ? &run : nullptr;
}

// A run that starts exactly at nAddress is passed over, so stepping from a run's start moves on to
// the next one.
const SDifferenceRun* CCompareSession::NextRun(std::uint32_t nAddress) const
{
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), nAddress,
                                     [](std::uint32_t n, const SDifferenceRun& run) { return n < run.nStart; });
    return it != m_runs.end() ? &*it : nullptr;
}

// From the middle of a run this gives that same run, since it starts before nAddress; from its
// first byte it gives the one before.
const SDifferenceRun* CCompareSession::PreviousRun(std::uint32_t nAddress) const
{
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), nAddress,
                                     [](const SDifferenceRun& run, std::uint32_t n) { return run.nStart < n; });
    return it != m_runs.begin() ? &*(it - 1) : nullptr;
}

std::vector<std::uint8_t> CCompareSession::DifferingFlags(std::uint32_t nAddress, std::uint32_t nCount) const
{
    std::vector<std::uint8_t> flags(nCount, 0);
    const std::uint64_t nEnd = std::uint64_t(nAddress) + nCount;
    // From the run that may hold nAddress on, while runs start inside the span.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), nAddress,
                               [](std::uint32_t n, const SDifferenceRun& run) { return n < run.nStart; });
    // The run before may reach into the span. If it ends at or before nAddress, nLast does not
    // exceed nFirst and no flag is set for it.
    if (it != m_runs.begin())
        --it;
    for (; it != m_runs.end() && it->nStart < nEnd; ++it) {
        const std::uint64_t nFirst = std::max<std::uint64_t>(it->nStart, nAddress);
        const std::uint64_t nLast = std::min<std::uint64_t>(std::uint64_t(it->nStart) + it->Length(), nEnd);
        for (std::uint64_t n = nFirst; n < nLast; ++n)
            flags[std::size_t(n - nAddress)] = 1;
    }
    return flags;
}
