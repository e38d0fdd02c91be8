#include "drive/MemoryVerify.h"

#include "drive/DownloadWorker.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Exactly nCount bytes: a file that changed its length since the range was checked against
// it would be compared with a range it does not describe.
bool ReadWholeFile(const QString& strFileName, std::uint8_t* pBuffer, std::uint32_t nCount)
{
    QFile file(strFileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(nCount))
        return false;
    std::uint32_t nHave = 0;
    while (nHave < nCount) {
        const qint64 nRead = file.read(reinterpret_cast<char*>(pBuffer) + nHave, nCount - nHave);
        if (nRead <= 0)
            return false;
        nHave += static_cast<std::uint32_t>(nRead);
    }
    return true;
}

} // namespace

QString DifferenceCountText(std::uint32_t nDifferent)
{
    return nDifferent == 1 ? LoadString(IDS_ONE_BYTE_DIFFERS) : LoadString(IDS_BYTES_DIFFER).arg(nDifferent);
}

SVerifyReport CompareMemory(std::uint32_t nStart, const std::uint8_t* pDrive, const std::uint8_t* pExpected,
                            std::uint32_t nCount)
{
    SVerifyReport report;
    report.bCompared = true;
    // Equal stretches are skipped a block at a time: most ranges verified are equal.
    std::uint32_t i = 0;
    while (i < nCount) {
        const std::uint32_t nBlock = std::min<std::uint32_t>(4096, nCount - i);
        if (std::memcmp(pDrive + i, pExpected + i, nBlock) == 0) {
            i += nBlock;
            continue;
        }
        for (const std::uint32_t nEnd = i + nBlock; i < nEnd; ++i) {
            if (pDrive[i] == pExpected[i])
                continue;
            ++report.nDifferent;
            if (report.differences.size() < VERIFY_LISTED)
                report.differences.push_back({nStart + i, pDrive[i], pExpected[i]});
        }
    }
    return report;
}

SVerifyReport VerifyDriveRange(std::uint32_t nStart, const std::uint8_t* pExpected, std::uint32_t nCount,
                               const CCancelToken& cancel, IWorkerSink& sink)
{
    if (nCount == 0)
        return CompareMemory(nStart, nullptr, nullptr, 0);
    if (cancel.IsCancelled())
        return {};
    std::vector<std::uint8_t> drive(nCount);
    if (ReadDriveRange(nStart, drive.data(), nCount, cancel, sink) != nCount)
        return {};
    SVerifyReport report = CompareMemory(nStart, drive.data(), pExpected, nCount);
    if (report.nDifferent > 0)
        sink.Error(STATUS_VERIFY_FAILED);
    return report;
}

unsigned VerifyThreadProc(STransferJob job)
{
    IWorkerSink& sink = *job.pSink;
    sink.Progress();

    const std::uint32_t nCount = job.nEnd - job.nStart + 1;
    std::vector<std::uint8_t> expected(nCount);
    SVerifyReport report;
    if (!ReadWholeFile(job.strFileName, expected.data(), nCount))
        sink.Error(STATUS_FILE_ERROR);
    else
        report = VerifyDriveRange(job.nStart, expected.data(), nCount, job.cancel, sink);
    // Read by the owner only after it has joined this thread.
    if (job.pVerify)
        *job.pVerify = std::move(report);

    sink.Progress();
    sink.Finished(EWorker::Download);
    return 0;
}
