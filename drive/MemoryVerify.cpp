/*
 * Compares drive memory with expected bytes and reports the outcome to a worker sink. The thread
 * function loads the file and hands its bytes to VerifyDriveRange, which reads the drive back and
 * passes both buffers to CompareMemory. That builds its report from the two callbacks of
 * VisitDifferences, the one place that treats the preamble addresses specially. The text functions
 * then turn the finished report into the note and the refusal reason.
 */
#include "drive/MemoryVerify.h"

#include "drive/DifferenceRuns.h"
#include "drive/DownloadWorker.h"
#include "drive/MemoryMap.h"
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
    // The size is tested before reading, so a longer file fails too instead of being compared by
    // its first nCount bytes.
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(nCount))
        return false;
    std::uint32_t nHave = 0;
    while (nHave < nCount) {
        const qint64 nRead = file.read(reinterpret_cast<char*>(pBuffer) + nHave, nCount - nHave);
        // A read may bring fewer bytes than asked, hence the loop. Zero or a negative result
        // before nCount bytes means the file ended early or failed.
        if (nRead <= 0)
            return false;
        nHave += static_cast<std::uint32_t>(nRead);
    }
    return true;
}

// The access preamble writes its value to these before every read, the read back's included.
bool IsPreambleAddress(std::uint32_t nAddress)
{
    return nAddress == PREAMBLE_ADDRESS_1 || nAddress == PREAMBLE_ADDRESS_2;
}

bool RangeHoldsPreamble(std::uint32_t nStart, std::uint32_t nCount)
{
    // One unsigned comparison tests both bounds. From 0x8000, 0x82BE gives 0x2BE, inside a count
    // of 0x1000; from 0x9000 the subtraction wraps to 0xFFFFF2BE and fails.
    const auto inRange = [&](std::uint32_t nAddress) { return nAddress - nStart < nCount; };
    return inRange(PREAMBLE_ADDRESS_1) || inRange(PREAMBLE_ADDRESS_2);
}

QString HexByte(std::uint8_t n)
{
    return QStringLiteral("0x") + QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString HexAddress(std::uint32_t n)
{
    return QStringLiteral("0x") + QString::number(n, 16).toUpper();
}

} // namespace

QString PreambleNoteText(const SVerifyReport& report)
{
    // There are two preamble addresses and each is visited once, so at most two entries arrive.
    // They come in address order, 0x82B6 before 0x82BE.
    const std::vector<SVerifyDifference>& held = report.preambleHeld;
    const QString strValue = HexByte(PREAMBLE_VALUE);
    if (held.size() == 1)
        return LoadString(IDS_NOTE_PREAMBLE_ONE).arg(HexAddress(held[0].nAddress), strValue, HexByte(held[0].nFile));
    if (held.size() == 2) {
        return LoadString(IDS_NOTE_PREAMBLE_TWO)
            .arg(HexAddress(held[0].nAddress), HexAddress(held[1].nAddress), strValue, HexByte(held[0].nFile),
                 HexByte(held[1].nFile));
    }
    return {};
}

QString VerifyFailedReason(const SVerifyReport& report)
{
    if (report.differences.empty())
        return {};
    // The list is capped but the count is not, so the text names the first listed byte and takes
    // the total from nDifferent.
    const SVerifyDifference& first = report.differences.front();
    return LoadString(IDS_VERIFY_FIRST_DIFFERENCE)
        .arg(HexAddress(first.nAddress), HexByte(first.nDrive), HexByte(first.nFile), DifferenceCountText(report.nDifferent));
}

QString DifferenceCountText(std::uint32_t nDifferent)
{
    return nDifferent == 1 ? LoadString(IDS_ONE_BYTE_DIFFERS) : LoadString(IDS_BYTES_DIFFER).arg(nDifferent);
}

void VisitDifferences(std::uint32_t nStart, const std::uint8_t* pDrive, const std::uint8_t* pExpected,
                      std::uint32_t nCount, const DifferenceVisitor& onDifferent,
                      const DifferenceVisitor& onPreambleHeld)
{
    // Equal stretches are skipped a block at a time: most ranges compared are equal. A block
    // holding a preamble address is compared byte by byte.
    std::uint32_t i = 0;
    while (i < nCount) {
        const std::uint32_t nBlock = std::min<std::uint32_t>(4096, nCount - i);
        // The memcmp shortcut must not cover a preamble address: equal bytes there can still be a
        // difference. If drive and file both hold 0x4E at 0x82B6, the drive should have held 0x41.
        if (!RangeHoldsPreamble(nStart + i, nBlock) && std::memcmp(pDrive + i, pExpected + i, nBlock) == 0) {
            i += nBlock;
            continue;
        }
        // This loop advances the outer i, so it leaves i at the next block's start. For 5000 bytes
        // the blocks are 4096 and 904.
        for (const std::uint32_t nEnd = i + nBlock; i < nEnd; ++i) {
            std::uint8_t nWanted = pExpected[i];
            if (IsPreambleAddress(nStart + i) && nWanted != PREAMBLE_VALUE) {
                // The read's own preamble has just written its value there.
                if (onPreambleHeld)
                    onPreambleHeld({nStart + i, pDrive[i], nWanted});
                nWanted = PREAMBLE_VALUE;
            }
            // Both callbacks can run for one address. With 0x4E in the file and 0x00 on the drive
            // at 0x82B6, the address is reported as held and then as a difference, wanted 0x41.
            if (pDrive[i] != nWanted)
                onDifferent({nStart + i, pDrive[i], nWanted});
        }
    }
}

SVerifyReport CompareMemory(std::uint32_t nStart, const std::uint8_t* pDrive, const std::uint8_t* pExpected,
                            std::uint32_t nCount)
{
    SVerifyReport report;
    report.bCompared = true;
    report.nCount = nCount;
    VisitDifferences(
        nStart, pDrive, pExpected, nCount,
        [&](const SVerifyDifference& d) {
            // Every difference is counted but only the first VERIFY_LISTED are stored: 20
            // differing bytes give nDifferent 20 and 16 entries.
            ++report.nDifferent;
            if (report.differences.size() < VERIFY_LISTED)
                report.differences.push_back(d);
        },
        [&](const SVerifyDifference& d) { report.preambleHeld.push_back(d); });
    return report;
}

SVerifyReport VerifyDriveRange(std::uint32_t nStart, const std::uint8_t* pExpected, std::uint32_t nCount,
                               const SharedControllerPtr& pLink, const CCancelToken& cancel, IWorkerSink& sink,
                               bool bListRuns)
{
    // An empty range counts as compared and identical, even when the token is already cancelled,
    // because this test comes first.
    if (nCount == 0)
        return CompareMemory(nStart, nullptr, nullptr, 0);
    if (cancel.IsCancelled())
        return {};
    std::vector<std::uint8_t> drive(nCount);
    // A short count means a failure or a cancel, so the default report goes back with bCompared
    // false and no verdict is sent.
    if (ReadDriveRange(nStart, drive.data(), nCount, pLink, cancel, sink) != nCount)
        return {};
    SVerifyReport report = CompareMemory(nStart, drive.data(), pExpected, nCount);
    // The runs have to be built here, since the drive bytes are gone once this function returns.
    if (bListRuns && report.nDifferent > 0)
        report.runs = DifferenceRuns(nStart, drive.data(), pExpected, nCount);
    // The note does not depend on a difference: a range can verify as identical and still hold
    // file bytes that cannot stay on the drive.
    if (const QString strNote = PreambleNoteText(report); !strNote.isEmpty())
        sink.Note(strNote);
    if (report.nDifferent > 0)
        sink.Refused(SRefusal{STATUS_VERIFY_FAILED, ERefusalField::None, VerifyFailedReason(report)});
    return report;
}

unsigned VerifyThreadProc(STransferJob job)
{
    IWorkerSink& sink = *job.pSink;
    sink.Task(SWorkerTask{ETask::Verify, job.nStart, job.nEnd, {}});

    // nEnd is inclusive. An empty range has nEnd one below nStart, so the unsigned sum gives 0.
    const std::uint32_t nCount = job.nEnd - job.nStart + 1;
    std::vector<std::uint8_t> expected(nCount);
    SVerifyReport report;
    if (!ReadWholeFile(job.strFileName, expected.data(), nCount))
        sink.Error(STATUS_FILE_ERROR);
    else
        report = VerifyDriveRange(job.nStart, expected.data(), nCount, job.pLink, job.cancel, sink, job.bListRuns);
    // Read by the owner only after it has joined this thread.
    if (job.pVerify)
        *job.pVerify = std::move(report);

    // These two calls end the run on every path, after a file error or a cancel as well, and
    // Finished has to stay the last report.
    sink.Progress();
    sink.Finished(EWorker::Download);
    return 0;
}
