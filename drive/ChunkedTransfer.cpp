#include "drive/ChunkedTransfer.h"

#include "drive/AccessPreamble.h"
#include "platform/RegisteredMessages.h"
#include "usb/UsbException.h"

#include <algorithm>

namespace {

// Re-reads the shared slot into p; no controller (the frame is gone) is a link failure.
void TakeCurrent(UsbControllerPtr& p)
{
    p = g_pUsbController.Get();
    if (!p)
        throw CUsbException();
}

bool Cancelled(const SChunkedTransfer& t)
{
    return t.pCancel != nullptr && t.pCancel->load() != 0;
}

} // namespace

std::uint32_t RunChunkedTransfer(const SChunkedTransfer& t)
{
    const std::uint32_t nChunk = ChunkSize(t.nCount);
    std::uint32_t nDone = 0;
    UsbControllerPtr pController;
    try {
        TakeCurrent(pController);
        {
            // The preamble and the first access stay together, so no other thread's command
            // comes between them. The first step is posted inside this group to keep the
            // frame's message order that of the wire; PostMessage takes only a leaf lock.
            auto lock = pController->Lock();
            SendAccessPreamble(*pController);
            if (!Cancelled(t) && nDone < t.nCount) {
                PostMessage(t.hMainWnd, UWM_STEP_PROGRESS, 0, 0);
                const std::uint32_t n = std::min(nChunk, t.nCount);
                const std::uint32_t nPiece = std::min(std::max<std::uint32_t>(t.nFirstPiece, 1), n);
                t.access(*pController, 0, nPiece);
                lock.unlock();
                if (nPiece < n)
                    t.access(*pController, nPiece, n - nPiece);
                nDone = n;
            }
        }
        while (!Cancelled(t) && nDone < t.nCount) {
            PostMessage(t.hMainWnd, UWM_STEP_PROGRESS, 0, 0);
            const std::uint32_t n = std::min(nChunk, t.nCount - nDone);
            // A fresh reference per chunk: a controller replaced meanwhile is never used again.
            TakeCurrent(pController);
            t.access(*pController, nDone, n);
            nDone += n;
        }
    } catch (const CUsbException&) {
        ReportUsbFailure(pController.get(), t.hMainWnd);
    }
    return nDone;
}
