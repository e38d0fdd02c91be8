// The watch list's sampler on the simulated adapter: one queued sequence per sample (the
// preamble, the freezes, the planned reads), the values decoded per entry, and a link failure
// reported with 150 that ends every freeze, marks a gap and, when asked, resumes on a new link.

#include "TransferTestSupport.h"

#include "drive/WatchSampler.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Keeps the samples; every other report goes to the log as the frame's sink would send it.
class CWatchTestSink : public IWatchSink
{
public:
    explicit CWatchTestSink(const CMessageLog& log) : m_routed(log.Relay()) {}
    void Sample(const SWatchSample& sample) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.push_back(sample);
        if (sample.IsGap())
            m_bGap.store(true);
    }
    void FreezesEnded() override { ++m_nFreezesEnded; }
    void Progress() override { m_routed.Progress(); }
    void Step() override { m_routed.Step(); }
    void Error(unsigned nStatus) override { m_routed.Error(nStatus); }
    void Refused(const SRefusal& refusal) override { m_routed.Refused(refusal); }
    void Disconnected() override { m_routed.Disconnected(); }
    void UpdateView() override { m_routed.UpdateView(); }
    void Finished(EWorker worker) override { m_routed.Finished(worker); }
    void Result(const SWorkerResult& result) override { m_routed.Result(result); }

    std::vector<SWatchSample> Samples() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }
    bool SawGap() const { return m_bGap.load(); }
    std::atomic<int> m_nFreezesEnded{0};

private:
    CRoutedSink m_routed;
    mutable std::mutex m_mutex;
    std::vector<SWatchSample> m_samples;
    std::atomic<bool> m_bGap{false};
};

SWatchEntry Entry(const char* pszText)
{
    return *ParseWatchEntry(QString::fromLatin1(pszText), nullptr);
}

// "1000 0x82BE", "1001 0x8300+4": the commands as a list of words.
QStringList CommandWords(const std::vector<SSimCommand>& cmds)
{
    QStringList out;
    for (const SSimCommand& c : cmds) {
        if (c.nCode == 1001)
            out << QString::asprintf("read 0x%X+%u", c.nParam[0], c.nParam[1]);
        else if (c.nCode == 1000)
            out << QString::asprintf("write 0x%X", c.nParam[0]);
        else
            out << QString::number(c.nCode);
    }
    return out;
}

} // namespace

class TestWatchSampler : public QObject
{
    Q_OBJECT

private slots:
    void samplesValues();
    void failureEndsFreezes_data();
    void failureEndsFreezes();
};

void TestWatchSampler::samplesValues()
{
    SSimRig rig;
    rig.pAdapter->SetDriveBytes(0x8300, {0x12, 0x34, 0x56, 0x78, 0xFE});
    rig.pAdapter->SetDriveBytes(0x400000, {0x80});
    CMessageLog log;
    auto pSamples = std::make_shared<CWatchTestSink>(log);
    SWatchJob job;
    job.entries = {Entry("0x8300:u32"), Entry("0x400000:i8"), Entry("0x8303:i16le")};
    job.nMaxSamples = 3;
    job.fRateHz = 200;
    job.pSink = pSamples;
    job.pLink = rig.pLink;
    WatchThreadProc(std::move(job));
    log.Deliver();

    const std::vector<SWatchSample> samples = pSamples->Samples();
    QCOMPARE(samples.size(), std::size_t(3));
    for (const SWatchSample& sample : samples) {
        QCOMPARE(sample.values.size(), std::size_t(3));
        QCOMPARE(*sample.values[0], std::int64_t(0x12345678));
        QCOMPARE(*sample.values[1], std::int64_t(-128));
        QCOMPARE(*sample.values[2], std::int64_t(std::int16_t(0xFE78)));
    }
    // In the order taken (the pacing itself is checked through palomir-cli watch, over 200
    // samples, where one late sample cannot decide it).
    QVERIFY(samples[2].tSeconds > samples[0].tSeconds);
    QVERIFY(samples[0].tSeconds >= 0);

    // Each sample: the preamble, then the planned reads (0x8300..0x8304 in one).
    const QStringList oneSample{"write 0x82BE", "write 0x82B6", "read 0x8300+5", "read 0x400000+1"};
    QCOMPARE(CommandWords(rig.Commands()), oneSample + oneSample + oneSample);
    QCOMPARE(log.Names().last(), QStringLiteral("finished watch"));
    QCOMPARE(log.Results().size(), 1);
    QVERIFY(log.Results().first().startsWith(QStringLiteral("Watch stopped after 3 samples, ")));
}

void TestWatchSampler::failureEndsFreezes_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("stops") << false;
    QTest::newRow("resumes after a reconnect") << true;
}

void TestWatchSampler::failureEndsFreezes()
{
    QFETCH(bool, resume);
    SSimRig rig;
    CMessageLog log;
    auto pSamples = std::make_shared<CWatchTestSink>(log);
    auto pFreezes = std::make_shared<CWatchFreezes>();
    SWatchJob job;
    job.entries = {Entry("0x8300:u32"), Entry("0x8400:u8")};
    std::vector<SDriveWrite> writes;
    QCOMPARE(CheckWatchWrite(job.entries[0], QStringLiteral("7"), writes), STATUS_OK);
    pFreezes->Set(0, writes);
    job.nMaxSamples = 3;
    job.bResume = resume;
    job.pSink = pSamples;
    job.pLink = rig.pLink;
    job.pFreezes = pFreezes;
    // A sample is 8 transfers: 2 preamble writes, 2 freeze writes, 2 reads of a command and
    // data. The second sample fails at its first read's command.
    rig.pBus->ArmFault(ESimFault::Fail, 8 + 5);
    std::thread worker(WatchThreadProc, std::move(job));
    if (resume) {
        QTRY_VERIFY(pSamples->SawGap());
        rig.Replace();
    }
    worker.join();
    log.Deliver();

    QVERIFY(!pFreezes->IsFrozen(0));
    QCOMPARE(pSamples->m_nFreezesEnded.load(), 1);
    QVERIFY(log.Has("error 150"));
    QVERIFY(log.Has("disconnected"));
    QCOMPARE(log.Names().last(), QStringLiteral("finished watch"));
    // The frozen value went out with the first two samples' preambles and never after.
    const QStringList words = CommandWords(rig.Commands());
    QCOMPARE(words.count(QStringLiteral("write 0x8300")), 2);
    QCOMPARE(words.count(QStringLiteral("write 0x8302")), 2);
    QCOMPARE(rig.pAdapter->DriveBytes(0x8300, 4), (std::vector<std::uint8_t>{0, 0, 0, 7}));

    const std::vector<SWatchSample> samples = pSamples->Samples();
    QCOMPARE(samples.size(), std::size_t(resume ? 4 : 2));
    QVERIFY(!samples[0].IsGap());
    QCOMPARE(*samples[0].values[0], std::int64_t(7));
    QVERIFY(samples[1].IsGap());
    if (resume) {
        // On the new link: the preamble and the reads, no freeze.
        QCOMPARE(words.mid(words.size() - 4),
                 (QStringList{"write 0x82BE", "write 0x82B6", "read 0x8300+4", "read 0x8400+1"}));
        QVERIFY(samples[2].tSeconds > samples[1].tSeconds);
        QCOMPARE(samples[3].values.size(), std::size_t(2));
    }
}

QTEST_GUILESS_MAIN(TestWatchSampler)
#include "tst_WatchSampler.moc"
