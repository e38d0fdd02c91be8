#include "drive/ChunkedTransfer.h"

#include "drive/AccessPreamble.h"
#include "usb/UsbException.h"

#include <algorithm>

namespace {

bool Cancelled(const SChunkedTransfer& t)
{
    return t.cancel.IsCancelled();
}

} // namespace

std::uint32_t RunChunkedTransfer(const SChunkedTransfer& t)
{
    const std::uint32_t nChunk = ChunkSize(t.nCount);
    // Kept for the whole run: a reconnect installs a controller that has not had the
    // preamble, and this run must not carry on over it.
    const UsbControllerPtr pController = t.pLink ? t.pLink->Get() : nullptr;
    const std::uint32_t nPiece = t.nPiece > 0 ? t.nPiece : pController ? pController->WriteWindow() : 1;
    std::uint32_t nDone = 0;
    try {
        if (!pController)
            throw CUsbException();
        // The preamble and the first access stay together, so no other thread's command
        // comes between them. The first step is reported inside this group to keep the
        // frame's message order that of the wire; a sink must take only leaf locks.
        auto lock = pController->Lock();
        SendAccessPreamble(*pController);
        bool bStopped = false;
        while (!bStopped && !Cancelled(t) && nDone < t.nCount) {
            t.sink.Step();
            const std::uint32_t n = std::min(nChunk, t.nCount - nDone);
            for (std::uint32_t nOffset = 0; nOffset < n;) {
                if (nOffset > 0 && Cancelled(t)) {
                    bStopped = true;
                    break;
                }
                const std::uint32_t nStep = std::min(nPiece, n - nOffset);
                t.access(*pController, nDone + nOffset, nStep);
                if (lock.owns_lock())
                    lock.unlock();
                nOffset += nStep;
            }
            if (!bStopped)
                nDone += n;
        }
    } catch (const CUsbException& e) {
        ReportUsbFailure(pController.get(), t.pLink.get(), &t.sink, &e);
    }
    return nDone;
}
