#include "drive/DownloadWorker.h"

#include "drive/ChunkedTransfer.h"
#include "drive/StatusCodes.h"
#include "platform/RegisteredMessages.h"

#include <QSaveFile>

#include <vector>

std::atomic<int> g_bCancelDownload{0};

namespace {

// Written through a temporary file that replaces the target only when every byte is down,
// so a failed write never leaves a truncated file behind under the chosen name.
bool SaveBytes(const QString& strFileName, const unsigned char* pData, std::uint32_t nCount)
{
    QSaveFile file(strFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(reinterpret_cast<const char*>(pData), nCount) != qint64(nCount))
        return false;
    return file.commit();
}

} // namespace

unsigned DownloadThreadProc(TransferParams* pParams)
{
    const HWND hMainWnd = pParams->hMainWnd;
    const HWND hDialog = pParams->hDialog;
    const QString strFileName = *pParams->pFileName;
    const std::uint32_t nStart = pParams->nStart;
    const std::uint32_t nEnd = pParams->nEnd;
    delete pParams->pFileName;
    delete pParams;

    PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);

    const std::uint32_t nCount = nEnd - nStart + 1;
    std::vector<unsigned char> buffer(nCount);

    SChunkedTransfer transfer;
    transfer.nCount = nCount;
    transfer.pCancel = &g_bCancelDownload;
    transfer.hMainWnd = hMainWnd;
    transfer.nFirstPiece = ADAPTER_BLOCK_SIZE;  // one read command
    transfer.access = [&](CUsbController& controller, std::uint32_t nOffset, std::uint32_t n) {
        controller.ReadMemory(nStart + nOffset, buffer.data() + nOffset, n);
    };
    const std::uint32_t nDone = RunChunkedTransfer(transfer);

    if (nDone > 0 && !SaveBytes(strFileName, buffer.data(), nDone))
        PostMessage(hMainWnd, UWM_SET_ERROR, STATUS_FILE_ERROR, 0);

    buffer = {};
    PostMessage(hMainWnd, UWM_SET_PROGRESS, 0, 0);
    PostMessage(hDialog, UWM_THREAD2_FINISHED, 0, 0);
    return 0;
}
