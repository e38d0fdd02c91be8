#pragma once
// The sampler's reports in the GUI: the worker's reports go to the frame's sink as any
// worker's do; the samples, the rate and the end of the freezes become signals, queued to
// the user-interface thread. Like the report relay it receives nothing itself, so it may be
// called on the sampler's thread.

#include "drive/WatchSampler.h"

#include <QObject>

class CWatchRelay : public QObject, public IWatchSink
{
    Q_OBJECT

public:
    explicit CWatchRelay(WorkerSinkPtr pReports);

    void Sample(const SWatchSample& sample) override { emit SampleTaken(sample); }
    void RateMeasured(double fSamplesPerSecond) override { emit RateReported(fSamplesPerSecond); }
    void FreezesEnded() override { emit FreezesStopped(); }
    void Progress() override {}  // the sampler shows no progress bar
    void Step() override {}
    void Error(unsigned nStatus) override;
    void Refused(const SRefusal& refusal) override;
    void Disconnected() override;
    void UpdateView() override {}
    void Note(const QString& strText) override;
    void Result(const SWorkerResult& result) override;
    void Finished(EWorker worker) override;

signals:
    void SampleTaken(const SWatchSample& sample);
    void RateReported(double fSamplesPerSecond);
    void FreezesStopped();

private:
    WorkerSinkPtr m_pReports;
};

Q_DECLARE_METATYPE(SWatchSample)
