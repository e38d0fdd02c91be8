/*
 * Reads a drive range into memory and then saves it, as the body of a worker thread.
 * DownloadThreadProc opens the target first, lets ReadDriveRange fill a buffer through the shared
 * chunk loop, and picks the way to save by the byte count that comes back: all, some or none.
 * Every way out ends with Progress and then Finished.
 */
#include "drive/DownloadWorker.h"

#include "drive/ChunkedTransfer.h"
#include "drive/DownloadTarget.h"
#include "platform/StatusCodes.h"

#include <QElapsedTimer>

#include <vector>

std::uint32_t ReadDriveRange(std::uint32_t nStart, unsigned char* pBuffer, std::uint32_t nCount,
                             const SharedControllerPtr& pLink, const CCancelToken& cancel, IWorkerSink& sink)
{
    SChunkedTransfer transfer{cancel, sink, pLink};
    transfer.nCount = nCount;
    transfer.nPiece = QUEUED_READ_PIECE;
    // This only queues the reads; the bytes reach pBuffer when RunChunkedTransfer runs the
    // sequence. The captured references stay valid because that call returns before this function
    // does.
    transfer.queue = [&](CCommandSequence& sequence, std::uint32_t nOffset, std::uint32_t n) {
        sequence.Read(nStart + nOffset, pBuffer + nOffset, n);
    };
    return RunChunkedTransfer(transfer);
}

unsigned DownloadThreadProc(STransferJob job)
{
    IWorkerSink& sink = *job.pSink;
    const std::uint32_t nStart = job.nStart;
    const std::uint32_t nEnd = job.nEnd;

    sink.Task(SWorkerTask{ETask::Download, nStart, nEnd, {}});
    QElapsedTimer timer;
    timer.start();

    // The output is opened before the drive is read: one that cannot be written costs no
    // adapter traffic.
    std::shared_ptr<CDownloadTarget> pTarget = std::move(job.pTarget);
    // A job may bring its own target, even one already open: Open then returns true at once.
    if (!pTarget)
        pTarget = std::make_shared<CDownloadTarget>(job.strFileName);
    if (!pTarget->Open()) {
        sink.Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, pTarget->ErrorText()});
        sink.Progress();
        sink.Finished(EWorker::Download);
        return 0;
    }

    const std::uint32_t nCount = nEnd - nStart + 1;
    std::vector<unsigned char> buffer(nCount);

    const std::uint32_t nDone = ReadDriveRange(nStart, buffer.data(), nCount, job.pLink, job.cancel, sink);

    // Only the whole range replaces the name; a download cut short keeps its chunks beside it.
    QString strNote;
    bool bSaved = false;
    // nDone counts whole chunks only. With 25 bytes a chunk is (25 + 9) / 10 = 3 bytes, so a
    // failure in the third chunk leaves nDone at 6 and SavePartial gets those 6.
    if (nDone == nCount) {
        bSaved = pTarget->SaveWhole(buffer.data(), nCount);
        if (!bSaved)
            sink.Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, pTarget->ErrorText()});
    } else if (nDone > 0) {
        if (pTarget->SavePartial(buffer.data(), nDone, nCount, strNote))
            sink.Note(strNote);
        else
            sink.Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, pTarget->ErrorText()});
    } else {
        pTarget->Discard();
    }
    pTarget.reset();

    // A whole range that could not be saved has only its file error to say.
    if (bSaved || (nDone > 0 && nDone < nCount)) {
        SWorkerResult result;
        result.worker = EWorker::Download;
        // False for a download cut short, even when SavePartial kept its bytes; nDone against
        // nTotal tells how far it came.
        result.bComplete = bSaved;
        result.nDone = nDone;
        result.nTotal = nCount;
        result.nStart = nStart;
        result.strFileName = job.strFileName;
        result.nElapsedMs = timer.elapsed();
        sink.Result(result);
    }

    buffer = {};
    sink.Progress();
    sink.Finished(EWorker::Download);
    return 0;
}
