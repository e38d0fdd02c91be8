/*
 * Runs the watch list's sampling loop and holds the freezes that other threads may change
 * meanwhile. WatchThreadProc plans the reads once; then, for each sample, it queues preamble,
 * freeze writes and reads as one sequence, decodes each entry from its read's buffer and passes
 * the values to the sink. CWatchFreezes guards its map with a mutex, and the loop works from a
 * fresh copy of the writes each time. A CUsbException either ends the run or makes it wait for
 * another controller.
 */
#include "drive/WatchSampler.h"

#include "drive/AccessPreamble.h"
#include "usb/CommandSequence.h"
#include "usb/UsbException.h"

#include <algorithm>
#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// How often a sampler waiting for its next sample or a new link looks at its cancel token.
constexpr auto POLL = std::chrono::milliseconds(20);

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Sleeps until t unless cancelled first; false when cancelled.
bool WaitUntil(const CCancelToken& cancel, Clock::time_point t)
{
    // The token is looked at before the clock, so a cancelled wait gives false even when t has
    // already passed.
    while (!cancel.IsCancelled()) {
        const Clock::time_point now = Clock::now();
        if (now >= t)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(t - now, POLL));
    }
    return false;
}

// A controller in the slot other than pOld that can carry traffic; null when cancelled.
UsbControllerPtr WaitForNewLink(const SWatchJob& job, const CUsbController* pOld)
{
    while (!job.cancel.IsCancelled()) {
        UsbControllerPtr p = job.pLink ? job.pLink->Get() : nullptr;
        // The failed controller may still sit in the slot, so it is passed over by its pointer.
        // With a null pOld, the first one that is open and not latched will do.
        if (p && p.get() != pOld && p->IsOpen() && !p->IsLatched())
            return p;
        std::this_thread::sleep_for(POLL);
    }
    return nullptr;
}

} // namespace

void CWatchFreezes::Set(std::size_t nEntry, std::vector<SDriveWrite> writes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes[nEntry] = std::move(writes);
}

void CWatchFreezes::Clear(std::size_t nEntry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes.erase(nEntry);
}

bool CWatchFreezes::EndAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Read under the same lock as the clear, so no Set can slip in between and be dropped
    // unreported.
    const bool bAny = !m_writes.empty();
    m_writes.clear();
    return bAny;
}

bool CWatchFreezes::IsFrozen(std::size_t nEntry) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes.count(nEntry) != 0;
}

std::vector<SDriveWrite> CWatchFreezes::Writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SDriveWrite> all;
    // The map yields ascending entry index, whatever order the freezes were set in. Returning a
    // copy frees the lock before any USB traffic starts.
    for (const auto& [nEntry, writes] : m_writes)
        all.insert(all.end(), writes.begin(), writes.end());
    return all;
}

unsigned WatchThreadProc(SWatchJob job)
{
    IWatchSink& sink = *job.pSink;
    sink.Progress();
    const SWatchPlan plan = PlanWatchReads(job.entries);
    // One buffer per read, sized once: the sequences are given pointers into them, so they must
    // not be resized while one runs.
    std::vector<std::vector<std::uint8_t>> buffers;
    for (const SWatchReadSpan& read : plan.reads)
        buffers.emplace_back(read.nLength);

    const Clock::time_point tStart = Clock::now();
    const Clock::duration period = job.fRateHz > 0
        ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / job.fRateHz))
        : Clock::duration::zero();
    Clock::time_point tDue = tStart;
    std::uint64_t nSamples = 0;
    double tFirst = 0;
    double tLast = 0;
    Clock::time_point tRateFrom = tStart;
    std::uint64_t nRateFrom = 0;

    UsbControllerPtr pController = job.pLink ? job.pLink->Get() : nullptr;
    while (!job.cancel.IsCancelled()) {
        if (job.nMaxSamples != 0 && nSamples >= job.nMaxSamples)
            break;
        if (job.fMaxSeconds > 0 && Seconds(Clock::now() - tStart) >= job.fMaxSeconds)
            break;
        if (period != Clock::duration::zero() && !WaitUntil(job.cancel, tDue))
            break;

        // A freeze cleared after this copy is still written once more, in this sample.
        const std::vector<SDriveWrite> freezes = job.pFreezes ? job.pFreezes->Writes() : std::vector<SDriveWrite>{};
        Clock::time_point tDone;
        try {
            // Having no controller takes the same path as a failed transfer: a report, the end of
            // the freezes and a gap.
            if (!pController)
                throw CUsbException();
            CCommandSequence sequence;
            AddAccessPreamble(sequence);
            for (const SDriveWrite& write : freezes)
                sequence.Write(write.nAddress, write.nValue, write.nWidth);
            for (std::size_t i = 0; i < plan.reads.size(); ++i)
                sequence.Read(plan.reads[i].nAddress, buffers[i].data(), plan.reads[i].nLength);
            pController->RunSequence(sequence);
            tDone = Clock::now();
        } catch (const CUsbException& failure) {
            ReportUsbFailure(pController.get(), job.pLink.get(), &sink, &failure);
            if (job.pFreezes && job.pFreezes->EndAll())
                sink.FreezesEnded();
            // Empty values mark the gap. It does not count in nSamples, nor towards nMaxSamples.
            sink.Sample(SWatchSample{Seconds(Clock::now() - tStart), {}});
            if (!job.bResume)
                break;
            // Null here means cancelled, and the loop condition then ends the run. The beat
            // restarts from now, so the outage is not made up for.
            pController = WaitForNewLink(job, pController.get());
            tDue = Clock::now();
            continue;
        }

        SWatchSample sample;
        sample.tSeconds = Seconds(tDone - tStart);
        sample.values.reserve(job.entries.size());
        for (std::size_t e = 0; e < job.entries.size(); ++e)
            sample.values.emplace_back(DecodeValue(job.entries[e].type, buffers[plan.readOf[e]].data() + plan.offsetOf[e]));
        sink.Sample(sample);
        if (nSamples == 0)
            tFirst = sample.tSeconds;
        tLast = sample.tSeconds;
        ++nSamples;

        // Divides by the time really passed, not by one second: 51 samples over 1.02 s give 50.
        if (tDone - tRateFrom >= std::chrono::seconds(1)) {
            sink.RateMeasured(double(nSamples - nRateFrom) / Seconds(tDone - tRateFrom));
            tRateFrom = tDone;
            nRateFrom = nSamples;
        }
        if (period != Clock::duration::zero()) {
            // Behind by more than a period (a long wait for the lock): start the beat anew
            // rather than sending a burst to catch up.
            tDue += period;
            // At 10 Hz with tDue now 1100 ms, a sample done at 1150 ms keeps the beat; one done at
            // 1250 ms is past 1200 ms and moves tDue to 1250 ms.
            if (tDue + period < tDone)
                tDue = tDone;
        }
    }

    SWorkerResult result;
    result.worker = EWorker::Watch;
    result.bComplete = true;
    result.nDone = nSamples;
    // Spans first to last sample, rounded to the nearest millisecond; a single sample gives 0.
    result.nElapsedMs = qint64((tLast - tFirst) * 1000.0 + 0.5);
    // A run without a sample reports no result, but still ends with Finished.
    if (nSamples > 0)
        sink.Result(result);
    sink.Progress();
    sink.Finished(EWorker::Watch);
    return 0;
}
