#pragma once
// The search worker: reads live drive memory the way a download does (the access preamble,
// blocks of 4096 bytes, the link's lock per block, cancel between blocks) and matches the
// pattern in what it read. Nothing is cached: every search reads what it searches.

#include "drive/FindPattern.h"
#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class EFindDirection
{
    Forward,   // the first match at or after nFrom in ranges[0], wrapping once to its start
    Backward,  // the last match starting before nFrom in ranges[0], wrapping once to its end
    All,       // every match in every range
};

struct SFindRange
{
    std::uint32_t nStart = 0;
    std::uint32_t nEnd = 0;  // inclusive
};

// The bytes read around one match: from the job's nContext bytes before it to as many after
// it, cut where the read ends; nAt is the address of bytes[0].
struct SFindBytes
{
    std::uint32_t nAt = 0;
    std::vector<std::uint8_t> bytes;
};

// What the search found, filled before Finished.
struct SFindReport
{
    std::vector<SFindBytes> around;      // one for each of matches, in the same order
    std::vector<std::uint32_t> matches;  // drive addresses, ascending for All; one for Forward/Backward
    bool bWrapped = false;               // Forward/Backward found it only after wrapping
    bool bComplete = false;              // everything asked was searched (found or not)
    std::uint64_t nSearched = 0;         // bytes read and searched
    std::uint32_t nStoppedAt = 0;        // cut short: the first address not read
};

struct SFindJob
{
    SFindPattern pattern;
    std::vector<SFindRange> ranges;  // Forward/Backward use ranges[0]
    EFindDirection direction = EFindDirection::Forward;
    std::uint32_t nFrom = 0;  // a drive address in ranges[0]; clamped to it
    bool bWrap = true;
    std::uint32_t nContext = 0;  // bytes kept on either side of each match in the report
    std::shared_ptr<SFindReport> pReport;  // may be null: the result line is all there is
    CCancelToken cancel;
    WorkerSinkPtr pSink;  // must be set
    SharedControllerPtr pLink;
};

// Thread function: Task(ETask::Find) for each range read, steps, a wrap note, USB failures as
// a download's (150, the disconnection), the Result, and last Finished(EWorker::Find).
unsigned FindThreadProc(SFindJob job);
