/*
 * Typed text for a single write becomes an SDriveWrite here, or is refused with the field at
 * fault. The checks run in a fixed order and stop at the first failure. The caller's write is
 * filled in after the last of them, so a refusal leaves it as it was.
 */
#include "drive/DriveWrite.h"

#include "drive/MemoryMap.h"
#include "platform/ByteOrder.h"
#include "platform/NumberParse.h"
#include "drive/RangeRules.h"
#include "platform/StatusCodes.h"

#include <QCoreApplication>

std::uint32_t WriteMemoryValue(std::uint32_t nData, unsigned nWidth)
{
    // For example 0x1234 becomes 0x3412 at width 2, while a single byte such as 0x41 stays as it
    // is.
    if (nWidth == 2)
        return ExchangeBytes16(nData);
    return nData & 0xFFu;
}

bool WriteFitsWindow(std::uint32_t nAddress, unsigned nWidth)
{
    const SMemoryWindow* pWindow = FindWindow(nAddress, EDriveOperation::WriteBar);
    // Comparing distances avoids an address sum that could wrap at the top of 32 bits. On a
    // window's last byte the distance is 0, so width 1 passes (0 <= 0) and width 2 fails (1 <= 0).
    // Width 0 is rejected first, as nWidth - 1 would wrap.
    return pWindow != nullptr && nWidth >= 1 && nWidth - 1 <= pWindow->nLast - nAddress;
}

EStatusCode CheckDriveWrite(const QString& strAddress, const QString& strData, bool b16Bits, SDriveWrite& write,
                            SRefusal* pRefusal)
{
    const unsigned nWidth = b16Bits ? 2 : 1;
    std::uint32_t nAddress = 0;
    if (const EStatusCode nStatus = CheckWriteAddress(strAddress, nAddress, pRefusal))
        return nStatus;
    // The second byte of a 16-bit write would land outside the window.
    if (!WriteFitsWindow(nAddress, nWidth)) {
        return Refuse(pRefusal, STATUS_INVALID_ADDRESS, ERefusalField::Address,
                      QCoreApplication::translate("Reasons", "A 16-bit write at %1 runs past the window's end")
                          .arg(HexNumber(nAddress)));
    }

    const QString strField = QCoreApplication::translate("Reasons", "Value");
    std::uint32_t nData = 0;
    if (!ParseNumber(strData, nData))
        return Refuse(pRefusal, STATUS_INVALID_DATA, ERefusalField::Value, NotANumberReason(strField, strData));
    // Cutting the value to its low bits would write a number nobody typed.
    if (nData >> (8 * nWidth) != 0) {
        // 0x1FF shifted right by 8 leaves 1 and is refused as a byte; shifted by 16 it leaves 0
        // and passes.
        return Refuse(pRefusal, STATUS_INVALID_DATA, ERefusalField::Value,
                      QCoreApplication::translate("Reasons", "%1 %2 does not fit in %3 bits (0x0%4%5)")
                          .arg(strField, HexNumber(nData))
                          .arg(8 * nWidth)
                          .arg(QChar(0x2013), HexNumber((1u << (8 * nWidth)) - 1)));
    }

    write.nAddress = nAddress;
    write.nValue = WriteMemoryValue(nData, nWidth);
    write.nWidth = nWidth;
    return STATUS_OK;
}
