#include "drive/ChunkedTransfer.h"

#include "drive/AccessPreamble.h"
#include "usb/CommandSequence.h"
#include "usb/UsbException.h"

#include <algorithm>

namespace {

bool Cancelled(const SChunkedTransfer& t)
{
    return t.cancel.IsCancelled();
}

// One queued piece; on a failure, done still hears of the blocks read before it.
void RunPiece(const SChunkedTransfer& t, CUsbController& controller, CCommandSequence& sequence, std::uint32_t nOffset,
              std::uint32_t n)
{
    sequence.Clear();
    t.queue(sequence, nOffset, n);
    std::uint32_t nStepsDone = 0;
    try {
        controller.RunSequence(sequence, nStepsDone);
    } catch (const CUsbException&) {
        std::uint32_t nMoved = 0;
        for (std::uint32_t i = 0; i < nStepsDone; ++i) {
            const CCommandSequence::SStep& step = sequence.Steps()[i];
            nMoved += step.kind == CCommandSequence::EKind::Read ? step.nWidth : 0;
        }
        if (t.done && nMoved > 0)
            t.done(nOffset, nMoved);
        throw;
    }
    if (t.done)
        t.done(nOffset, n);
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
        // The preamble goes out before the first step, so a failure in it reports no progress.
        auto lock = pController->Lock();
        SendAccessPreamble(*pController);
        CCommandSequence sequence;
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
                if (t.queue) {
                    RunPiece(t, *pController, sequence, nDone + nOffset, nStep);
                } else {
                    t.access(*pController, nDone + nOffset, nStep);
                }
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
