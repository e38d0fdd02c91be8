/*
 * Widens a range to whole hex lines and reads them from the drive as one command sequence.
 */
#include "drive/LineRead.h"

#include "drive/AccessPreamble.h"
#include "drive/HexLineFormat.h"
#include "usb/CommandSequence.h"
#include "usb/UsbController.h"

SLineSpan WholeLines(const SRange& range)
{
    // The masks need a power-of-two line size. With 16-byte lines, 0x8005 to 0x8012 becomes 0x8000
    // to 0x801F, 0x20 bytes.
    const std::uint32_t nFirst = range.nStart & ~std::uint32_t(HEX_LINE_BYTES - 1);
    const std::uint32_t nLast = range.nEnd | std::uint32_t(HEX_LINE_BYTES - 1);
    return SLineSpan{nFirst, nLast - nFirst + 1};
}

void ReadWholeLines(CUsbController& controller, const SLineSpan& span, std::uint8_t* pBuffer)
{
    // The preamble and the read as one sequence, so nothing comes between them.
    CCommandSequence sequence;
    AddAccessPreamble(sequence);
    sequence.Read(span.nFirst, pBuffer, span.nCount);
    controller.RunSequence(sequence);
}
