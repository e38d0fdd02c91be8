#include "drive/UploadWorker.h"

#include "drive/ChunkedTransfer.h"
#include "drive/MemoryVerify.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

// Up to nCount bytes of the file into pBuffer; a shorter file leaves the rest as it was.
// nFileSize: the whole file's size. strError: why it could not be read.
bool ReadFilePrefix(const QString& strFileName, unsigned char* pBuffer, std::uint32_t nCount, std::uint64_t& nFileSize,
                    QString& strError)
{
    QFile file(strFileName);
    auto fail = [&] {
        strError = QCoreApplication::translate("Reasons", "Cannot read %1: %2")
                       .arg(QDir::toNativeSeparators(strFileName), file.errorString());
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail();
    nFileSize = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    std::uint32_t nHave = 0;
    while (nHave < nCount) {
        const qint64 nRead = file.read(reinterpret_cast<char*>(pBuffer) + nHave, nCount - nHave);
        if (nRead < 0)
            return fail();
        if (nRead == 0)
            break;
        nHave += static_cast<std::uint32_t>(nRead);
    }
    return true;
}

} // namespace

unsigned UploadThreadProc(STransferJob job)
{
    IWorkerSink& sink = *job.pSink;
    const std::uint32_t nStart = job.nStart;
    const std::uint32_t nEnd = job.nEnd;

    sink.Task(SWorkerTask{ETask::Upload, nStart, nEnd, {}});
    QElapsedTimer timer;
    timer.start();

    // An empty file in "File length" mode makes the end start - 1: a count of 0.
    const std::uint32_t nCount = nEnd - nStart + 1;
    std::vector<unsigned char> buffer(nCount, 0);

    // The file is read whole before the preamble, so a file error leaves the drive untouched.
    std::uint64_t nFileSize = 0;
    QString strError;
    if (!ReadFilePrefix(job.strFileName, buffer.data(), nCount, nFileSize, strError)) {
        sink.Refused(SRefusal{STATUS_FILE_ERROR, ERefusalField::File, strError});
    } else {
        SChunkedTransfer transfer{job.cancel, sink, job.pLink};
        transfer.nCount = nCount;
        transfer.nPiece = 0;  // one write window (one command per byte) between cancel checks
        transfer.access = [&](CUsbController& controller, std::uint32_t nOffset, std::uint32_t n) {
            controller.WriteMemoryBytes(nStart + nOffset, buffer.data() + nOffset, n);
        };
        const std::uint32_t nDone = RunChunkedTransfer(transfer);
        // Only a whole upload is read back: a failed one has reported its own status, and a
        // cancelled one stops here.
        const bool bWhole = nDone == nCount && !job.cancel.IsCancelled();
        const std::uint64_t nBeyond = nFileSize > nCount ? nFileSize - nCount : 0;
        SWorkerResult result;
        result.worker = EWorker::Upload;
        result.bComplete = bWhole;
        result.nDone = nDone;
        result.nTotal = nCount;
        result.nStart = nStart;
        result.strFileName = job.strFileName;
        if (job.pVerify && bWhole) {
            sink.Task(SWorkerTask{ETask::Verify, nStart, nEnd, {}});  // the bar starts again for the read
            *job.pVerify = VerifyDriveRange(nStart, buffer.data(), nCount, job.pLink, job.cancel, sink);
            job.pVerify->nFileBeyond = nBeyond;
            result.verify = !job.pVerify->bCompared     ? SWorkerResult::EVerify::NotCompared
                : job.pVerify->nDifferent == 0          ? SWorkerResult::EVerify::Verified
                                                        : SWorkerResult::EVerify::Differs;
        }
        result.nElapsedMs = timer.elapsed();
        // The range took only the file's first bytes: said once the range holds them, last,
        // so that it is the note the status bar shows at the end.
        if (bWhole && nBeyond > 0)
            sink.Note(LoadString(IDS_NOTE_RANGE_HOLDS).arg(GroupedCount(nCount), GroupedCount(nFileSize)));
        if (bWhole || nDone > 0)
            sink.Result(result);
    }

    buffer = {};
    sink.Progress();
    sink.UpdateView();
    sink.Finished(EWorker::Upload);
    return 0;
}
