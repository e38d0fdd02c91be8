#pragma once
// A run of bytes picked with Shift and the caret keys or by dragging: from the anchor, where
// it began, to the caret's byte, both included. Offsets from the region's base.

#include <cstdint>

class CHexSelection
{
public:
    // Drops the selection; the anchor goes to nCaret for a drag that may follow.
    void Clear(std::int32_t nCaret = 0);
    // The caret has gone to nCaret with the selection extended: the run starts at the anchor
    // (the old caret when no run was selected yet).
    void ExtendTo(std::int32_t nOldCaret, std::int32_t nCaret);
    // A drag has reached nCaret: a run once it leaves the anchor's byte.
    void DragTo(std::int32_t nCaret);

    bool IsActive() const { return m_bActive; }
    std::int32_t Anchor() const { return m_nAnchor; }
    std::int32_t First() const { return m_nFirst; }
    std::int32_t Last() const { return m_nLast; }
    std::uint32_t Size() const { return m_bActive ? std::uint32_t(m_nLast - m_nFirst) + 1 : 0; }
    bool Contains(std::int64_t nOffset) const { return m_bActive && nOffset >= m_nFirst && nOffset <= m_nLast; }

private:
    void Span(std::int32_t nCaret);

    bool m_bActive = false;
    std::int32_t m_nAnchor = 0;
    std::int32_t m_nFirst = 0;
    std::int32_t m_nLast = 0;
};
