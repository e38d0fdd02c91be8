/*
 * Reads and writes drive memory for the views by calling m_memory() anew on each access, so no
 * controller is held between calls.
 */
#include "views/LiveDriveSource.h"

#include "drive/MemoryMap.h"

CLiveDriveSource::CLiveDriveSource(std::uint32_t nBaseAddress, std::uint32_t nEndAddress, MemoryFn memory)
    : CByteSource(nBaseAddress, nEndAddress), m_memory(std::move(memory))
{
}

std::uint32_t CLiveDriveSource::Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount)
{
    return m_memory().Read(nAddress, pBuffer, nCount);
}

bool CLiveDriveSource::CanWriteAt(std::uint32_t nAddress) const
{
    return FindWindow(nAddress, EDriveOperation::WriteBar) != nullptr;
}

bool CLiveDriveSource::Write(std::uint32_t nAddress, std::uint8_t byValue)
{
    if (!m_memory().WriteByte(nAddress, byValue))
        return false;
    // Reached only once WriteByte has succeeded, so a refused write leaves listeners with nothing
    // to reload.
    emit Changed();
    return true;
}

bool CLiveDriveSource::IsLive() const
{
    return true;
}
