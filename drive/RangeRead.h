#pragma once
// Reading a range of drive memory the way a download does: the access preamble, then
// 4096-byte blocks in tenths (a progress step before each), queued two blocks to a command
// sequence, the link's lock per sequence, the cancel token read between sequences. A USB failure is reported as a download's (150, the
// disconnection). The search and the change scanner read through it.

#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <cstdint>
#include <functional>
#include <vector>

// What one read brought: the bytes (sized to the range; the first nRead are the drive's),
// and whether the read ran to the range's end or was ended early because the caller had
// what it needed.
struct SRangeRead
{
    std::uint32_t nStart = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t nRead = 0;
    bool bWhole = false;
};

// Asked after each sequence with the bytes read so far; true ends the read (not as "Cancel").
using RangeReadEnough = std::function<bool(const std::uint8_t* pBytes, std::uint32_t nRead)>;

// Reads nCount (> 0) bytes at nStart on the controller in pLink's slot; a cancelled token
// stops it before the first block or between sequences.
SRangeRead ReadDriveRange(const CCancelToken& cancel, IWorkerSink& sink, const SharedControllerPtr& pLink,
                          std::uint32_t nStart, std::uint32_t nCount, const RangeReadEnough& enough = {});
