#include "drive/UploadWorker.h"

#include "drive/ChunkedTransfer.h"
#include "drive/MemoryVerify.h"
#include "platform/StatusCodes.h"
#include "platform/RegisteredMessages.h"

#include <QFile>

#include <vector>

std::atomic<int> g_bCancelUpload{0};

namespace {

// Up to nCount bytes of the file into pBuffer; a shorter file leaves the rest as it was.
bool ReadFilePrefix(const QString& strFileName, unsigned char* pBuffer, std::uint32_t nCount)
{
    QFile file(strFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::uint32_t nHave = 0;
    while (nHave < nCount) {
        const qint64 nRead = file.read(reinterpret_cast<char*>(pBuffer) + nHave, nCount - nHave);
        if (nRead < 0)
            return false;
        if (nRead == 0)
            break;
        nHave += static_cast<std::uint32_t>(nRead);
    }
    return true;
}

} // namespace

unsigned UploadThreadProc(TransferParams* pParams)
{
    const STransferJob job = TakeTransferParams(pParams);
    const HWND hMainWnd = job.hMainWnd;
    const HWND hDialog = job.hDialog;
    const QString& strFileName = job.strFileName;
    const std::uint32_t nStart = job.nStart;
    const std::uint32_t nEnd = job.nEnd;

    PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);

    // An empty file in "File length" mode makes the end start - 1: a count of 0.
    const std::uint32_t nCount = nEnd - nStart + 1;
    std::vector<unsigned char> buffer(nCount, 0);

    // The file is read whole before the preamble, so a file error leaves the drive untouched.
    if (!ReadFilePrefix(strFileName, buffer.data(), nCount)) {
        PostMessage(hMainWnd, UWM_SET_ERROR, STATUS_FILE_ERROR, 0);
    } else {
        SChunkedTransfer transfer;
        transfer.nCount = nCount;
        transfer.pCancel = &g_bCancelUpload;
        transfer.hMainWnd = hMainWnd;
        transfer.nPiece = 0;  // one write window (one command per byte) between cancel checks
        transfer.access = [&](CUsbController& controller, std::uint32_t nOffset, std::uint32_t n) {
            controller.WriteMemoryBytes(nStart + nOffset, buffer.data() + nOffset, n);
        };
        const std::uint32_t nDone = RunChunkedTransfer(transfer);
        // Only a whole upload is read back: a failed one has reported its own status, and a
        // cancelled one stops here.
        if (job.pVerify && nDone == nCount && g_bCancelUpload.load() == 0) {
            PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);  // the bar starts again for the read
            *job.pVerify = VerifyDriveRange(nStart, buffer.data(), nCount, &g_bCancelUpload, hMainWnd);
        }
    }

    buffer = {};
    PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);
    PostMessage(hMainWnd, UWM_UPDATE_VIEW, 0, 0);
    PostMessage(hDialog, UWM_THREAD3_FINISHED, 0, 0);
    return 0;
}
