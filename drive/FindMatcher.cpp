/*
 * Pattern search works on offsets into a caller's buffer and copies none of it. The constructor
 * picks the anchor once, and the const search methods then share it. Next chooses between a plain
 * memmem, a scan by anchor and a test of each position; Previous walks backward one start at a
 * time, and All repeats Next.
 */
#include "drive/FindMatcher.h"

#include <cstring>
#include <string.h>  // memmem

CFindMatcher::CFindMatcher(SFindPattern pattern) : m_pattern(std::move(pattern))
{
    // The longest run of exact bytes is the anchor: found with memchr/memmem, it leaves few
    // candidates to compare under the mask.
    const std::size_t nSize = m_pattern.Size();
    std::size_t nRun = 0;
    for (std::size_t i = 0; i < nSize; ++i) {
        if (m_pattern.mask[i] == 0xFF) {
            ++nRun;
            if (nRun > m_nAnchorLen) {
                m_nAnchorLen = nRun;
                m_nAnchor = i + 1 - nRun;
            }
        } else {
            nRun = 0;
            m_bPlain = false;
        }
    }
}

bool CFindMatcher::MatchesAt(const std::uint8_t* p) const
{
    const std::uint8_t* pBytes = m_pattern.bytes.data();
    const std::uint8_t* pMask = m_pattern.mask.data();
    for (std::size_t i = 0, nSize = m_pattern.Size(); i < nSize; ++i) {
        // Only the buffer's byte is masked, since the pattern's bytes already are; an unmasked bit
        // in them could never match.
        if ((p[i] & pMask[i]) != pBytes[i])
            return false;
    }
    return true;
}

std::size_t CFindMatcher::Next(const std::uint8_t* p, std::size_t n, std::size_t nFrom) const
{
    const std::size_t nSize = m_pattern.Size();
    // The size test comes before n - nSize, which would otherwise wrap for a buffer shorter than
    // the pattern.
    if (nSize == 0 || nSize > n || nFrom > n - nSize)
        return npos;
    const std::size_t nLastStart = n - nSize;
    if (m_bPlain) {
        const void* pHit = memmem(p + nFrom, n - nFrom, m_pattern.bytes.data(), nSize);
        return pHit != nullptr ? std::size_t(static_cast<const std::uint8_t*>(pHit) - p) : npos;
    }
    if (m_nAnchorLen == 0) {
        for (std::size_t s = nFrom; s <= nLastStart; ++s) {
            if (MatchesAt(p + s))
                return s;
        }
        return npos;
    }
    // The anchor of a match starting at s lies at s + m_nAnchor; candidates are where the
    // anchor is found among the starts nFrom to nLastStart.
    const std::uint8_t* pAnchor = m_pattern.bytes.data() + m_nAnchor;
    std::size_t s = nFrom;
    while (s <= nLastStart) {
        const std::uint8_t* pSpan = p + s + m_nAnchor;
        // The span ends with the anchor of the last possible start. With n = 10, a pattern of 4
        // and a 2-byte anchor at offset 2, nLastStart is 6; from s = 0 the span covers 8 bytes,
        // offsets 2 to 9.
        const std::size_t nSpan = nLastStart - s + m_nAnchorLen;
        const void* pHit = m_nAnchorLen == 1 ? std::memchr(pSpan, *pAnchor, nSpan)
                                             : memmem(pSpan, nSpan, pAnchor, m_nAnchorLen);
        if (pHit == nullptr)
            return npos;
        s = std::size_t(static_cast<const std::uint8_t*>(pHit) - p) - m_nAnchor;
        if (MatchesAt(p + s))
            return s;
        // One step only, because the next candidate may overlap this one.
        ++s;
    }
    return npos;
}

std::size_t CFindMatcher::Previous(const std::uint8_t* p, std::size_t n, std::size_t nBefore) const
{
    const std::size_t nSize = m_pattern.Size();
    if (nSize == 0 || nSize > n || nBefore == 0)
        return npos;
    // With n = 10, a pattern of 4 and nBefore = 9, the walk starts at min(8, 6) = 6, the last
    // start that fits.
    std::size_t s = std::min(nBefore - 1, n - nSize);
    // Backward there is no memmem; the anchor's first byte screens the candidates.
    const std::size_t nCheck = m_nAnchorLen > 0 ? m_nAnchor : 0;
    const std::uint8_t nFirst = m_pattern.bytes[nCheck];
    const std::uint8_t nFirstMask = m_pattern.mask[nCheck];
    for (;; --s) {
        if ((p[s + nCheck] & nFirstMask) == nFirst && MatchesAt(p + s))
            return s;
        // s is unsigned, so zero is tested before the decrement, which would wrap.
        if (s == 0)
            return npos;
    }
}

std::vector<std::size_t> CFindMatcher::All(const std::uint8_t* p, std::size_t n, std::size_t nLimit) const
{
    std::vector<std::size_t> matches;
    // Going on from s + 1 finds overlaps: "AA AA" in three AA bytes matches at 0 and 1.
    for (std::size_t s = Next(p, n, 0); s != npos && matches.size() < nLimit; s = Next(p, n, s + 1))
        matches.push_back(s);
    return matches;
}
