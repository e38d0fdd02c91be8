#pragma once
// Comparing a drive range with the bytes it should hold: after an upload (the bytes written)
// or against a file. The read back is the download's read, so it has the same preamble,
// chunks, progress steps and failure handling.

#include "drive/DifferenceRuns.h"
#include "drive/TransferJob.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct SVerifyDifference
{
    std::uint32_t nAddress = 0;
    std::uint8_t nDrive = 0;
    std::uint8_t nFile = 0;  // the byte the drive should hold (the file's, but at the preamble's addresses)

    bool operator==(const SVerifyDifference&) const = default;
};

// What a verify found. Only a range read back whole has a verdict: a read cut short by a
// failure (already reported) or by "Cancel" leaves bCompared false.
struct SVerifyReport
{
    bool bCompared = false;
    std::uint32_t nCount = 0;                     // bytes compared
    std::uint32_t nDifferent = 0;                 // bytes that differ
    std::vector<SVerifyDifference> differences;  // the first VERIFY_LISTED of them, in address order
    // The access preamble's addresses in the range whose expected byte is not the preamble's
    // value, in address order: every access writes that value there, so they were compared
    // against it instead and are not differences (nFile: the file's byte there).
    std::vector<SVerifyDifference> preambleHeld;
    // Bytes of an upload's file beyond its range, which the range could not take.
    std::uint64_t nFileBeyond = 0;
    // Every differing run, in address order, when the job asked for them (bListRuns).
    std::vector<SDifferenceRun> runs;

    bool Identical() const { return bCompared && nDifferent == 0; }
};

// How many differences a report keeps, and the command line prints.
constexpr std::size_t VERIFY_LISTED = 16;

// "1 byte differs", "20 bytes differ".
QString DifferenceCountText(std::uint32_t nDifferent);
// Where a failed verify first differs, for the reason beside " Verify failed": "0x00008010
// holds 0x12, the file 0x34; 3 bytes differ". Empty when nothing differs.
QString VerifyFailedReason(const SVerifyReport& report);

// The note for a report's preambleHeld, or an empty string when there is none:
// "note: 0x82B6 and 0x82BE hold 0x41 after every access; the file's 0x4E and 0x00 cannot stay there".
QString PreambleNoteText(const SVerifyReport& report);

// The comparison itself, for every caller that compares drive bytes with a reference: each
// byte that differs goes to onDifferent in address order, nFile being the byte the drive
// should hold. At the access preamble's addresses that is the preamble's value, whatever
// pExpected holds there; such an address whose expected byte is not that value goes to
// onPreambleHeld (if given), nFile being the expected byte.
using DifferenceVisitor = std::function<void(const SVerifyDifference&)>;
void VisitDifferences(std::uint32_t nStart, const std::uint8_t* pDrive, const std::uint8_t* pExpected,
                      std::uint32_t nCount, const DifferenceVisitor& onDifferent,
                      const DifferenceVisitor& onPreambleHeld = {});

// Compares nCount bytes; pDrive[i] and pExpected[i] belong to address nStart + i. At the
// access preamble's addresses the drive is compared with the preamble's value, whatever
// pExpected holds there (see preambleHeld).
SVerifyReport CompareMemory(std::uint32_t nStart, const std::uint8_t* pDrive, const std::uint8_t* pExpected,
                            std::uint32_t nCount);

// Reads nCount bytes at nStart back (none for an empty range) and compares them with
// pExpected; a difference reports STATUS_VERIFY_FAILED, and expected bytes that the read's
// own preamble overwrites a note (PreambleNoteText). Stops before each adapter command once
// the token is cancelled. bListRuns: the report's runs list every difference.
SVerifyReport VerifyDriveRange(std::uint32_t nStart, const std::uint8_t* pExpected, std::uint32_t nCount,
                               const SharedControllerPtr& pLink, const CCancelToken& cancel, IWorkerSink& sink,
                               bool bListRuns = false);

// Thread function comparing the job's range with its file, which must hold exactly the
// range's bytes (151 otherwise, before any adapter traffic). The report goes into the job's
// pVerify. It is a download that keeps its bytes: it ends with Finished(EWorker::Download).
unsigned VerifyThreadProc(STransferJob job);
