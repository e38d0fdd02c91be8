/*
 * Reads a drive range into a sized buffer through a chunked transfer, whose callbacks place each
 * piece and decide whether to go on.
 */
#include "drive/RangeRead.h"

#include "drive/ChunkedTransfer.h"

SRangeRead ReadDriveRange(const CCancelToken& cancel, IWorkerSink& sink, const SharedControllerPtr& pLink,
                          std::uint32_t nStart, std::uint32_t nCount, const RangeReadEnough& enough)
{
    SRangeRead span;
    span.nStart = nStart;
    span.bytes.resize(nCount);
    if (cancel.IsCancelled())
        return span;
    // The user's token stops the read; so does having found enough, which must not look
    // like the user's "Cancel".
    CCancelToken stop;
    bool bEnough = false;
    SChunkedTransfer transfer{stop, sink, pLink};
    transfer.nCount = nCount;
    transfer.nPiece = QUEUED_READ_PIECE;
    // Pieces land at their own offset in the buffer, which must not be resized while the transfer
    // runs.
    transfer.queue = [&](CCommandSequence& sequence, std::uint32_t nOffset, std::uint32_t n) {
        sequence.Read(nStart + nOffset, span.bytes.data() + nOffset, n);
    };
    transfer.done = [&](std::uint32_t nOffset, std::uint32_t n) {
        span.nRead = nOffset + n;
        // Having enough is asked before the user's token, so a read satisfied by its last piece
        // counts as whole even if cancelled meanwhile.
        if (enough && enough(span.bytes.data(), span.nRead)) {
            bEnough = true;
            stop.Cancel();
        } else if (cancel.IsCancelled()) {
            stop.Cancel();
        }
    };
    RunChunkedTransfer(transfer);
    span.bWhole = bEnough || span.nRead == nCount;
    return span;
}
