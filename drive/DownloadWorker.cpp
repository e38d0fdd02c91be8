#include "drive/DownloadWorker.h"

#include "drive/ChunkedTransfer.h"
#include "platform/StatusCodes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace {

// Written through a temporary file that replaces the target only when every byte is down,
// so a failed write never leaves a truncated file behind under the chosen name.
bool SaveBytes(const QString& strFileName, const unsigned char* pData, std::uint32_t nCount)
{
    // A device (or pipe) is written in place: the temporary file's rename would replace the
    // node by a regular file and report a download that never reached the device.
    const QFileInfo info(strFileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile device(strFileName);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const bool bWritten = device.write(reinterpret_cast<const char*>(pData), nCount) == qint64(nCount);
        device.close();
        return bWritten && device.error() == QFileDevice::NoError;
    }
    // Unbuffered, so that a disk filling up shows as a short write here; a buffered write
    // loses the tail in the flush and the truncated file would still be committed.
    QSaveFile file(strFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(reinterpret_cast<const char*>(pData), nCount) != qint64(nCount))
        return false;
    return file.commit();
}

} // namespace

std::uint32_t ReadDriveRange(std::uint32_t nStart, unsigned char* pBuffer, std::uint32_t nCount,
                             const CCancelToken& cancel, IWorkerSink& sink)
{
    SChunkedTransfer transfer{cancel, sink};
    transfer.nCount = nCount;
    transfer.nPiece = ADAPTER_BLOCK_SIZE;  // one read command
    transfer.access = [&](CUsbController& controller, std::uint32_t nOffset, std::uint32_t n) {
        controller.ReadMemory(nStart + nOffset, pBuffer + nOffset, n);
    };
    return RunChunkedTransfer(transfer);
}

unsigned DownloadThreadProc(STransferJob job)
{
    IWorkerSink& sink = *job.pSink;
    const std::uint32_t nStart = job.nStart;
    const std::uint32_t nEnd = job.nEnd;

    sink.Progress();

    const std::uint32_t nCount = nEnd - nStart + 1;
    std::vector<unsigned char> buffer(nCount);

    const std::uint32_t nDone = ReadDriveRange(nStart, buffer.data(), nCount, job.cancel, sink);

    if (nDone > 0 && !SaveBytes(job.strFileName, buffer.data(), nDone))
        sink.Error(STATUS_FILE_ERROR);

    buffer = {};
    sink.Progress();
    sink.Finished(EWorker::Download);
    return 0;
}
