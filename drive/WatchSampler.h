#pragma once
// The watch list's sampler on a worker of its own: each sample is one queued sequence (the
// access preamble, the freeze writes, then the plan's reads) under the link's fair lock, so
// views, the write bar and transfers take their turns between samples. A sample is
// timestamped when its reads have completed. A link failure reports 150 as any worker does
// and ends every freeze (a reconnect may be a different board); the sampler then marks a gap
// and, when asked to, waits for a new link and goes on by itself.

#include "drive/DriveWrite.h"
#include "drive/WatchEntry.h"
#include "drive/WatchPlan.h"
#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct SWatchSample
{
    double tSeconds = 0;  // steady clock, from the sampler's start, when the reads completed
    // One value per entry, in the list's order; empty for a gap (the link was lost).
    std::vector<std::optional<std::int64_t>> values;

    bool IsGap() const { return values.empty(); }
};

// The sampler's reports, on its thread: the worker's, and each sample as it is taken.
class IWatchSink : public IWorkerSink
{
public:
    virtual void Sample(const SWatchSample& sample) = 0;
    // Samples a second over about the last second, while the sampler runs.
    virtual void RateMeasured(double fSamplesPerSecond) { (void)fSamplesPerSecond; }
    // The freezes ended by a link failure.
    virtual void FreezesEnded() {}
};

// The values the sampler rewrites at every sample, by entry: set and cleared from the
// user-interface thread while the sampler reads them.
class CWatchFreezes
{
public:
    void Set(std::size_t nEntry, std::vector<SDriveWrite> writes);
    void Clear(std::size_t nEntry);
    // Ends every freeze; true when there was one.
    bool EndAll();
    bool IsFrozen(std::size_t nEntry) const;
    // Every freeze's writes, by entry.
    std::vector<SDriveWrite> Writes() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::size_t, std::vector<SDriveWrite>> m_writes;
};

struct SWatchJob
{
    std::vector<SWatchEntry> entries;  // each passing WatchEntryProblem
    double fRateHz = 0;                // samples a second; 0 as fast as the link allows
    std::uint64_t nMaxSamples = 0;     // 0: no limit
    double fMaxSeconds = 0;            // 0: no limit
    // After a link failure: wait for a new link and sample on (the GUI), or stop (the CLI).
    bool bResume = true;
    CCancelToken cancel;
    std::shared_ptr<IWatchSink> pSink;  // must be set
    SharedControllerPtr pLink;
    std::shared_ptr<CWatchFreezes> pFreezes;  // may be null
};

// Thread function: samples until cancelled or a limit is reached; a failure as described above;
// then the Result (samples taken, from the first sample to the last) and Finished(EWorker::Watch).
unsigned WatchThreadProc(SWatchJob job);
