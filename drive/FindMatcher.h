#pragma once
// Finds a pattern in a buffer. A pattern without wildcards is found at memmem speed; one with
// wildcards is anchored on its longest run of exact bytes, found the same way, and the rest
// compared under the mask at each candidate.

#include "drive/FindPattern.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFindMatcher
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit CFindMatcher(SFindPattern pattern);

    std::size_t Size() const { return m_pattern.Size(); }
    const SFindPattern& Pattern() const { return m_pattern; }

    // The first match at or after nFrom that lies whole in [0, n); npos when none.
    std::size_t Next(const std::uint8_t* p, std::size_t n, std::size_t nFrom) const;
    // The last match starting before nBefore that lies whole in [0, n); npos when none.
    std::size_t Previous(const std::uint8_t* p, std::size_t n, std::size_t nBefore) const;
    // Every match, overlapping ones too, in order; at most nLimit of them.
    std::vector<std::size_t> All(const std::uint8_t* p, std::size_t n, std::size_t nLimit = npos) const;

    // Whether the pattern matches at p (Size() bytes there).
    bool MatchesAt(const std::uint8_t* p) const;

private:
    SFindPattern m_pattern;
    bool m_bPlain = true;          // every byte exact: the whole pattern is the anchor
    std::size_t m_nAnchor = 0;     // offset of the anchor run in the pattern
    std::size_t m_nAnchorLen = 0;  // 0: no exact byte at all, every position is a candidate
};
