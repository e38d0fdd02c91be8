#include "drive/DriveWrite.h"

#include "drive/MemoryMap.h"
#include "platform/ByteOrder.h"
#include "platform/NumberParse.h"
#include "drive/RangeRules.h"
#include "platform/StatusCodes.h"

std::uint32_t WriteMemoryValue(std::uint32_t nData, unsigned nWidth)
{
    if (nWidth == 2)
        return ExchangeBytes16(nData);
    return nData & 0xFFu;
}

bool WriteFitsWindow(std::uint32_t nAddress, unsigned nWidth)
{
    const SMemoryWindow* pWindow = FindWindow(nAddress, EDriveOperation::WriteBar);
    return pWindow != nullptr && nWidth >= 1 && nWidth - 1 <= pWindow->nLast - nAddress;
}

EStatusCode CheckDriveWrite(const QString& strAddress, const QString& strData, bool b16Bits, SDriveWrite& write)
{
    const unsigned nWidth = b16Bits ? 2 : 1;
    std::uint32_t nAddress = 0;
    if (const EStatusCode nStatus = CheckWriteAddress(strAddress, nAddress))
        return nStatus;
    // The second byte of a 16-bit write would land outside the window.
    if (!WriteFitsWindow(nAddress, nWidth))
        return STATUS_INVALID_ADDRESS;

    std::uint32_t nData = 0;
    if (!ParseNumber(strData, nData))
        return STATUS_INVALID_DATA;
    // Cutting the value to its low bits would write a number nobody typed.
    if (nData >> (8 * nWidth) != 0)
        return STATUS_INVALID_DATA;

    write.nAddress = nAddress;
    write.nValue = WriteMemoryValue(nData, nWidth);
    write.nWidth = nWidth;
    return STATUS_OK;
}
