#pragma once
// A single write of 1 or 2 bytes to drive RAM, as the drive write bar, the CLI's write
// command and the write script send it: checked so that it never writes what was not asked.

#include "platform/Refusal.h"
#include "platform/StatusCodes.h"

#include <QString>

#include <cstdint>

struct SDriveWrite
{
    std::uint32_t nAddress = 0;
    std::uint32_t nValue = 0;  // as handed to WriteMemory: a 16-bit value has its bytes exchanged
    unsigned nWidth = 0;       // 1 or 2
};

// The value WriteMemory takes for nData of nWidth bytes: a 16-bit value goes out with its two
// bytes exchanged. nData must fit the width.
std::uint32_t WriteMemoryValue(std::uint32_t nData, unsigned nWidth);

// True when all nWidth bytes from nAddress lie in one RAM window.
bool WriteFitsWindow(std::uint32_t nAddress, unsigned nWidth);

// The write bar's checks, address first: STATUS_INVALID_ADDRESS (157) when the address does
// not parse, lies in no RAM window or, for 16 bits, is its window's last byte;
// STATUS_INVALID_DATA (158) when the data does not parse or does not fit the width. A given
// refusal gets the field at fault and the reason.
EStatusCode CheckDriveWrite(const QString& strAddress, const QString& strData, bool b16Bits, SDriveWrite& write,
                            SRefusal* pRefusal = nullptr);
