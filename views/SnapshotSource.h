#pragma once
// Bytes held in memory with the address of the first: read-only, and static (nothing
// changes them once the source is made).

#include "views/ByteSource.h"

#include <cstdint>
#include <vector>

class CSnapshotSource : public CByteSource
{
    Q_OBJECT

public:
    // The range is exactly the bytes (cut at the end of the 32-bit address space).
    CSnapshotSource(std::uint32_t nBaseAddress, std::vector<std::uint8_t> bytes);
    // The range [nBaseAddress, nEndAddress), of which bytes covers the start: what lies
    // beyond them reads as not there, bytes beyond the range are dropped.
    CSnapshotSource(std::uint32_t nBaseAddress, std::uint32_t nEndAddress, std::vector<std::uint8_t> bytes);

    // The bytes held, from the base address on.
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    std::uint32_t Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) override;
    bool CanWriteAt(std::uint32_t nAddress) const override;
    bool Write(std::uint32_t nAddress, std::uint8_t byValue) override;
    bool IsLive() const override;

private:
    std::vector<std::uint8_t> m_bytes;
};
