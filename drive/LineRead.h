#pragma once
// The command line's read: the whole 16-byte lines that hold a range, as the hex views show
// them, read with the access preamble under one lock. palomir-cli's read and the Python
// module's read go through here, so they send the same commands.

#include "drive/RangeRules.h"

#include <cstdint>

class CUsbController;

struct SLineSpan
{
    std::uint32_t nFirst = 0;  // the first line's address
    std::uint32_t nCount = 0;  // bytes of the whole lines
};

// The lines that hold the range. Windows end on a line boundary, so the widened range stays
// inside the start's window.
SLineSpan WholeLines(const SRange& range);

// The preamble and the read of the span into pBuffer (span.nCount bytes), under one lock so
// that nothing comes between them. Throws CUsbException as the controller does.
void ReadWholeLines(CUsbController& controller, const SLineSpan& span, std::uint8_t* pBuffer);
