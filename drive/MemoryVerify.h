#pragma once
// Comparing a drive range with the bytes it should hold: after an upload (the bytes written)
// or against a file. The read back is the download's read, so it has the same preamble,
// chunks, progress steps and failure handling.

#include "drive/TransferJob.h"

#include <QString>

#include <cstdint>
#include <vector>

struct SVerifyDifference
{
    std::uint32_t nAddress = 0;
    std::uint8_t nDrive = 0;
    std::uint8_t nFile = 0;

    bool operator==(const SVerifyDifference&) const = default;
};

// What a verify found. Only a range read back whole has a verdict: a read cut short by a
// failure (already reported) or by "Cancel" leaves bCompared false.
struct SVerifyReport
{
    bool bCompared = false;
    std::uint32_t nDifferent = 0;                 // bytes that differ
    std::vector<SVerifyDifference> differences;  // the first VERIFY_LISTED of them, in address order

    bool Identical() const { return bCompared && nDifferent == 0; }
};

// How many differences a report keeps, and the command line prints.
constexpr std::size_t VERIFY_LISTED = 16;

// "1 byte differs", "20 bytes differ".
QString DifferenceCountText(std::uint32_t nDifferent);

// Compares nCount bytes; pDrive[i] and pExpected[i] belong to address nStart + i.
SVerifyReport CompareMemory(std::uint32_t nStart, const std::uint8_t* pDrive, const std::uint8_t* pExpected,
                            std::uint32_t nCount);

// Reads nCount bytes at nStart back (none for an empty range) and compares them with
// pExpected; a difference reports STATUS_VERIFY_FAILED. Stops before each adapter command
// once the token is cancelled.
SVerifyReport VerifyDriveRange(std::uint32_t nStart, const std::uint8_t* pExpected, std::uint32_t nCount,
                               const CCancelToken& cancel, IWorkerSink& sink);

// Thread function comparing the job's range with its file, which must hold exactly the
// range's bytes (151 otherwise, before any adapter traffic). The report goes into the job's
// pVerify. It is a download that keeps its bytes: it ends with Finished(EWorker::Download).
unsigned VerifyThreadProc(STransferJob job);
