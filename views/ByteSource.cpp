/*
 * Clamps the end to at least the base, so Size() cannot wrap.
 */
#include "views/ByteSource.h"

#include <algorithm>

CByteSource::CByteSource(std::uint32_t nBaseAddress, std::uint32_t nEndAddress)
    : m_nBaseAddress(nBaseAddress), m_nEndAddress(std::max(nBaseAddress, nEndAddress))
{
}

CByteSource::~CByteSource() = default;
