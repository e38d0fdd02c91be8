/*
 * Keeps the latest read as the base for comparing the next one. Accept marks the differences over
 * the addresses both reads cover, then replaces the base; NoteWrite patches the base between
 * reads, and BytesAt copies from it.
 */
#include "views/HexChangeTracker.h"

#include <algorithm>

void CHexChangeTracker::Accept(std::uint32_t nAddress, const std::uint8_t* pBytes, std::uint32_t nCount,
                               std::uint32_t nRead)
{
    nRead = std::min(nRead, nCount);
    m_changed.assign(nCount, 0);
    m_nChanged = 0;
    // Where the two reads overlap, by address; 64 bits so that no window wraps.
    const std::uint64_t nOldFirst = m_nAddress;
    const std::uint64_t nOldEnd = nOldFirst + m_nRead;
    const std::uint64_t nNewFirst = nAddress;
    const std::uint64_t nNewEnd = nNewFirst + nRead;
    const std::uint64_t nFirst = std::max(nOldFirst, nNewFirst);
    const std::uint64_t nEnd = std::min(nOldEnd, nNewEnd);
    // A read of 16 bytes at 0x100 followed by one at 0x108 compares 0x108 to 0x10F: new indexes 0
    // to 7 against old 8 to 15. Without overlap nFirst is not below nEnd and nothing is marked.
    for (std::uint64_t a = nFirst; a < nEnd; ++a) {
        const std::size_t i = a - nNewFirst;
        if (pBytes[i] != m_bytes[a - nOldFirst]) {
            m_changed[i] = 1;
            ++m_nChanged;
        }
    }
    m_nAddress = nAddress;
    m_nRead = nRead;
    m_bytes.assign(pBytes, pBytes + nCount);
}

void CHexChangeTracker::NoteWrite(std::uint32_t nAddress, std::uint8_t byValue)
{
    const std::uint64_t nIndex = std::uint64_t(nAddress) - m_nAddress;
    // An address below the base wraps the difference to a huge value; bytes past m_nRead are not
    // patched either.
    if (nAddress >= m_nAddress && nIndex < m_nRead)
        m_bytes[nIndex] = byValue;
}

void CHexChangeTracker::Clear()
{
    m_nAddress = 0;
    m_nRead = 0;
    m_nChanged = 0;
    m_bytes.clear();
    m_changed.clear();
}

std::uint32_t CHexChangeTracker::BytesAt(std::uint32_t nAddress, std::uint8_t* pOut, std::uint32_t nMax) const
{
    if (nAddress < m_nAddress || std::uint64_t(nAddress) - m_nAddress >= m_nRead)
        return 0;
    const std::uint32_t nIndex = nAddress - m_nAddress;
    const std::uint32_t n = std::min(nMax, m_nRead - nIndex);
    std::copy_n(m_bytes.data() + nIndex, n, pOut);
    return n;
}
