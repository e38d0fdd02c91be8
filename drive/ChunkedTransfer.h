#pragma once
// The loop the download and upload workers share: the access preamble, then the range in
// tenths (the chunk is the count / 10 rounded up), the cancel flag read and a progress step
// posted before each chunk.

#include "platform/Messages.h"
#include "usb/SharedController.h"

#include <atomic>
#include <cstdint>
#include <functional>

// Moves n bytes at range offset nOffset; throws CUsbException.
using ChunkAccess = std::function<void(CUsbController& controller, std::uint32_t nOffset, std::uint32_t n)>;

struct SChunkedTransfer
{
    std::uint32_t nCount = 0;              // bytes in the range
    const std::atomic<int>* pCancel = nullptr;
    HWND hMainWnd = 0;
    ChunkAccess access;
    // The part of the first chunk that goes out together with the preamble, under one lock:
    // one adapter command's worth, so that the user-interface thread never waits long.
    std::uint32_t nFirstPiece = 1;
};

// Runs the transfer; returns the bytes of the chunks completed. On a USB failure (also when
// there is no controller) it reports 150 and the disconnection through the controller that
// failed and returns what was completed before.
std::uint32_t RunChunkedTransfer(const SChunkedTransfer& transfer);

// count / 10 rounded up, in 32-bit arithmetic.
constexpr std::uint32_t ChunkSize(std::uint32_t nCount)
{
    return (nCount + 9) / 10;
}
