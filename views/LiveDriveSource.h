#pragma once
// A region of the drive's memory, read from the drive at every call: the open test, the
// access preamble and the read under one lock, a failure reported by the drive memory. It
// does not know where the controller comes from: it asks for the memory to use each time,
// so a reconnect between two reads is followed.

#include "views/ByteSource.h"

#include "drive/DriveMemory.h"

#include <cstdint>
#include <functional>

class CLiveDriveSource : public CByteSource
{
    Q_OBJECT

public:
    using MemoryFn = std::function<CDriveMemory()>;

    CLiveDriveSource(std::uint32_t nBaseAddress, std::uint32_t nEndAddress, MemoryFn memory);

    // Any address the drive answers, also past the range's end (a view reads whole lines).
    std::uint32_t Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) override;
    // The memory map's rule for a typed byte: RAM, not ROM.
    bool CanWriteAt(std::uint32_t nAddress) const override;
    // The preamble and one 8-bit write; Changed() follows a write that reached the drive.
    bool Write(std::uint32_t nAddress, std::uint8_t byValue) override;
    bool IsLive() const override;

private:
    MemoryFn m_memory;
};
