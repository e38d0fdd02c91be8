#pragma once
// The loop the download and upload workers share: the access preamble, then the range in
// tenths (the chunk is the count / 10 rounded up), a progress step reported before each chunk.
// A chunk goes out one piece at a time (an adapter command, a window of queued write
// commands, or a queued sequence of reads), the cancel token read before each, so that
// "Cancel" never waits for the rest of a chunk.

#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <cstdint>
#include <functional>
#include <utility>

class CCommandSequence;

// The bytes a queued read moves between two cancel checks: two read blocks, one queued
// sequence, about 7 frames of a full-speed link (what a repaint may wait for). Its 130
// packets leave little of their last frame unused.
constexpr std::uint32_t QUEUED_READ_PIECE = 2 * ADAPTER_BLOCK_SIZE;

// Moves n bytes at range offset nOffset; throws CUsbException.
using ChunkAccess = std::function<void(CUsbController& controller, std::uint32_t nOffset, std::uint32_t n)>;
// Adds the commands that move n bytes at range offset nOffset to a sequence.
using ChunkQueue = std::function<void(CCommandSequence& sequence, std::uint32_t nOffset, std::uint32_t n)>;
// A piece's sequence has run: n bytes at nOffset are moved.
using ChunkDone = std::function<void(std::uint32_t nOffset, std::uint32_t n)>;

struct SChunkedTransfer
{
    SChunkedTransfer(CCancelToken token, IWorkerSink& target, SharedControllerPtr pSlot)
        : cancel(std::move(token)), sink(target), pLink(std::move(pSlot))
    {
    }

    CCancelToken cancel;
    IWorkerSink& sink;
    SharedControllerPtr pLink;  // the run uses the controller in it when it starts
    std::uint32_t nCount = 0;  // bytes in the range
    ChunkAccess access;
    // Instead of access: each piece as one queued command sequence, done called after each
    // (after a failure, with the bytes read before it, if any).
    ChunkQueue queue;
    ChunkDone done;
    // The bytes one piece moves: one adapter command's, or 0 for one WriteMemoryBytes window
    // of the controller (CUsbController::WriteWindow). The first piece goes out together
    // with the preamble, under one lock, so the user-interface thread never waits for more
    // than it.
    std::uint32_t nPiece = 1;
};

// Runs the transfer on the controller in the link's slot when it starts, to the end: a controller
// closed or replaced meanwhile fails the next command, and the run never moves to another
// link that has not had the preamble. Returns the bytes of the chunks completed; a chunk cut
// short by "Cancel" or a failure does not count. On a USB failure (also when there is no
// controller) it reports 150 and the disconnection and returns what was completed before.
std::uint32_t RunChunkedTransfer(const SChunkedTransfer& transfer);

// count / 10 rounded up, in 32-bit arithmetic.
constexpr std::uint32_t ChunkSize(std::uint32_t nCount)
{
    return (nCount + 9) / 10;
}
