/*
 * Serves reads from a byte vector placed at a base address and refuses writes. Both constructors
 * fix the address range first and then cut the bytes to it, so Read needs to compare only with the
 * bytes held.
 */
#include "views/SnapshotSource.h"

#include <algorithm>
#include <limits>

namespace {

std::uint32_t EndOf(std::uint32_t nBaseAddress, std::size_t nSize)
{
    // The exclusive end must itself fit in 32 bits: base 0xFFFFFFF0 leaves room for 15 bytes, so
    // 16 are cut to 15.
    const std::uint32_t nRoom = std::numeric_limits<std::uint32_t>::max() - nBaseAddress;
    return nBaseAddress + static_cast<std::uint32_t>(std::min<std::size_t>(nSize, nRoom));
}

} // namespace

// The base is initialised before the bytes move: the range is worked out from them first.
CSnapshotSource::CSnapshotSource(std::uint32_t nBaseAddress, std::vector<std::uint8_t> bytes)
    : CByteSource(nBaseAddress, EndOf(nBaseAddress, bytes.size())), m_bytes(std::move(bytes))
{
    m_bytes.resize(std::min<std::size_t>(m_bytes.size(), Size()));
}

CSnapshotSource::CSnapshotSource(std::uint32_t nBaseAddress, std::uint32_t nEndAddress, std::vector<std::uint8_t> bytes)
    : CByteSource(nBaseAddress, nEndAddress), m_bytes(std::move(bytes))
{
    // The minimum keeps resize from growing the vector, which would pad a longer range with zeros
    // that Read would return as data.
    m_bytes.resize(std::min<std::size_t>(m_bytes.size(), Size()));
}

std::uint32_t CSnapshotSource::Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount)
{
    if (nAddress < BaseAddress())
        return 0;
    const std::uint32_t nOffset = nAddress - BaseAddress();
    if (nOffset >= m_bytes.size())
        return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(nCount, m_bytes.size() - nOffset));
    std::copy_n(m_bytes.data() + nOffset, n, pBuffer);
    return n;
}

bool CSnapshotSource::CanWriteAt(std::uint32_t) const
{
    return false;
}

bool CSnapshotSource::Write(std::uint32_t, std::uint8_t)
{
    return false;
}

bool CSnapshotSource::IsLive() const
{
    return false;
}
