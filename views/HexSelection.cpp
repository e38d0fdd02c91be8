/*
 * Keeps the ordered run of bytes between a fixed anchor and the moving caret.
 */
#include "views/HexSelection.h"

#include <algorithm>

void CHexSelection::Clear(std::int32_t nCaret)
{
    m_bActive = false;
    m_nAnchor = nCaret;
    m_nFirst = m_nLast = 0;
}

void CHexSelection::ExtendTo(std::int32_t nOldCaret, std::int32_t nCaret)
{
    if (!m_bActive)
        m_nAnchor = nOldCaret;
    Span(nCaret);
}

void CHexSelection::DragTo(std::int32_t nCaret)
{
    // Once active, a drag back onto the anchor still leaves one byte selected.
    if (m_bActive || nCaret != m_nAnchor)
        Span(nCaret);
}

void CHexSelection::Span(std::int32_t nCaret)
{
    m_bActive = true;
    m_nFirst = std::min(m_nAnchor, nCaret);
    m_nLast = std::max(m_nAnchor, nCaret);
}
