#include "drive/DownloadWorker.h"

#include "drive/ChunkedTransfer.h"
#include "platform/StatusCodes.h"
#include "platform/RegisteredMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

std::atomic<int> g_bCancelDownload{0};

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
                             const std::atomic<int>* pCancel, HWND hMainWnd)
{
    SChunkedTransfer transfer;
    transfer.nCount = nCount;
    transfer.pCancel = pCancel;
    transfer.hMainWnd = hMainWnd;
    transfer.nPiece = ADAPTER_BLOCK_SIZE;  // one read command
    transfer.access = [&](CUsbController& controller, std::uint32_t nOffset, std::uint32_t n) {
        controller.ReadMemory(nStart + nOffset, pBuffer + nOffset, n);
    };
    return RunChunkedTransfer(transfer);
}

unsigned DownloadThreadProc(TransferParams* pParams)
{
    const STransferJob job = TakeTransferParams(pParams);
    const HWND hMainWnd = job.hMainWnd;
    const HWND hDialog = job.hDialog;
    const QString& strFileName = job.strFileName;
    const std::uint32_t nStart = job.nStart;
    const std::uint32_t nEnd = job.nEnd;

    PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);

    const std::uint32_t nCount = nEnd - nStart + 1;
    std::vector<unsigned char> buffer(nCount);

    const std::uint32_t nDone = ReadDriveRange(nStart, buffer.data(), nCount, &g_bCancelDownload, hMainWnd);

    if (nDone > 0 && !SaveBytes(strFileName, buffer.data(), nDone))
        PostMessage(hMainWnd, UWM_SET_ERROR, STATUS_FILE_ERROR, 0);

    buffer = {};
    PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);
    PostMessage(hDialog, UWM_THREAD2_FINISHED, 0, 0);
    return 0;
}
