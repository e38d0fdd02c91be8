// The watch list's sampler on the simulated full-speed link (CSimFullSpeedLink), two rows from
// one run, with 16 u32 entries spread over internal RAM sampled as fast as the link allows:
//
//   Watch rate   the time per sample the sampler achieved, against the model's limit for the
//                same wire plan (its packets rounded up to whole frames, each sample starting
//                in a frame of its own). Goal: at most 1.25, that is at least 0.8 of the limit.
//   Watch gain   the same time per sample, against the same entries read one transfer at a
//                time (queue depth 1). Goal: at most 0.1, that is at least 10 times the rate.
//
// Usage: bench_watch [seconds per run] [frame in microseconds]

#include "BenchSupport.h"
#include "drive/WatchSampler.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Counts the samples and keeps the first and last sample's time.
class CCountingSink : public IWatchSink
{
public:
    void Sample(const SWatchSample& sample) override
    {
        if (sample.IsGap()) {
            m_bGap = true;
            return;
        }
        if (m_nSamples == 0)
            m_tFirst = sample.tSeconds;
        m_tLast = sample.tSeconds;
        ++m_nSamples;
    }
    void Progress() override {}
    void Step() override {}
    void Error(unsigned) override { m_bGap = true; }
    void Disconnected() override {}
    void UpdateView() override {}
    void Finished(EWorker) override {}

    // Seconds a sample from the first to the last.
    double Period() const { return m_nSamples > 1 ? (m_tLast - m_tFirst) / double(m_nSamples - 1) : 0.0; }
    bool Failed() const { return m_bGap; }

private:
    std::uint64_t m_nSamples = 0;
    double m_tFirst = 0;
    double m_tLast = 0;
    bool m_bGap = false;
};

std::vector<SWatchEntry> SpreadEntries()
{
    std::vector<SWatchEntry> entries;
    for (std::uint32_t i = 0; i < 16; ++i)
        entries.push_back(*ParseWatchEntry(QString::asprintf("0x%X:u32le", 0x8100 + i * 0x780), nullptr));
    return entries;
}

// Seconds a sample on a fresh link model at that queue depth; 0 when the link failed.
double SamplePeriod(std::uint32_t nDepth, std::chrono::nanoseconds frame, double fSeconds)
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(frame));
    auto pLink = std::make_shared<CSharedController>();
    auto pController = std::make_shared<CUsbController>(pBus, nDepth);
    pController->Open();
    pLink->Exchange(pController);

    auto pSink = std::make_shared<CCountingSink>();
    SWatchJob job;
    job.entries = SpreadEntries();
    job.fMaxSeconds = fSeconds;
    job.bResume = false;
    job.pSink = pSink;
    job.pLink = pLink;
    WatchThreadProc(std::move(job));
    pLink->Reset();
    return pSink->Failed() ? 0.0 : pSink->Period();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double fSeconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 2.0;
    const std::chrono::nanoseconds frame = std::chrono::microseconds(argc > 2 ? std::max(100, std::atoi(argv[2])) : 1000);

    SLinkFrameCost cost;
    cost.nPacketsPerFrame = CSimFullSpeedLink::PACKETS_PER_FRAME;
    cost.nPacketSize = CSimFullSpeedLink::PACKET_SIZE;
    cost.nFrameNs = std::uint64_t(frame.count());
    const double fLimitPeriod = 1.0 / SampleRateLimit(PlanWatchReads(SpreadEntries(), cost), 0, cost);

    std::vector<double> queued, single;
    for (int run = 0; run < 3; ++run) {
        queued.push_back(SamplePeriod(USB_QUEUE_DEPTH_DEFAULT, frame, fSeconds));
        single.push_back(SamplePeriod(1, frame, fSeconds / 2));
    }
    if (Median(queued) <= 0 || Median(single) <= 0)
        return 1;
    PrintRow("Watch rate", Median(queued) * 1e3, fLimitPeriod * 1e3, 1.25, "ms");
    PrintRow("Watch gain", Median(queued) * 1e3, Median(single) * 1e3, 0.1, "ms");
    return 0;
}
