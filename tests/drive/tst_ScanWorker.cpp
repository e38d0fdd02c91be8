// The scan worker against the simulated adapter: a pass reads the range as a download does
// and narrows the candidates; a pass cut short by a USB failure or "Cancel" leaves them as
// they were and says so.

#include "TransferTestSupport.h"

#include "drive/ScanWorker.h"

#include <QTest>

namespace {

constexpr std::uint32_t kRam = 0x400000;  // external RAM: clear of the preamble's addresses
constexpr std::uint32_t kEnd = 0x40FFFF;  // 64 KiB: a tenth is a block of 4096 and one of 2458

// The (address, count) of every read command.
QList<QPair<uint, uint>> Reads(const std::vector<SSimCommand>& cmds)
{
    QList<QPair<uint, uint>> out;
    for (const auto& c : cmds) {
        if (c.nCode == 1001)
            out.append({c.nParam[0], c.nParam[1]});
    }
    return out;
}

SScanStep Parsed(const QString& strWord, bool bFirst)
{
    return *ParseScanStep(strWord, *ParseValueType("u32le"), bFirst);
}

} // namespace

class TestScanWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passesNarrow();
    void cutShortKeepsCandidates_data();
    void cutShortKeepsCandidates();
    void firstPassCannotCompare();

private:
    // One pass on the rig, its reports delivered.
    void Pass(const QString& strWord, const CCancelToken& cancel = CCancelToken())
    {
        SScanJob job;
        job.pScanner = m_pScanner;
        job.step = Parsed(strWord, m_pScanner->PassCount() == 0);
        job.cancel = cancel;
        job.pSink = m_pLog->Sink();
        job.pLink = m_pRig->pLink;
        ScanThreadProc(std::move(job));
        m_pLog->Deliver();
    }
    void SetCounter(std::uint32_t nAddress, std::uint32_t nValue)
    {
        m_pRig->pAdapter->SetDriveBytes(nAddress, {std::uint8_t(nValue), std::uint8_t(nValue >> 8),
                                                   std::uint8_t(nValue >> 16), std::uint8_t(nValue >> 24)});
    }

    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
    std::shared_ptr<CChangeScanner> m_pScanner;
};

void TestScanWorker::init()
{
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pScanner = std::make_shared<CChangeScanner>(SScanSetup{kRam, kEnd, *ParseValueType("u32le"), true});
}

void TestScanWorker::cleanup()
{
    m_pLog.reset();
    m_pRig.reset();
}

void TestScanWorker::passesNarrow()
{
    // Two counters that go up (one across the first block's end), one that goes down.
    SetCounter(kRam + 0x0FFC, 100);
    SetCounter(kRam + 0x8000, 0xFFFFFFFF);
    SetCounter(kRam + 0xFFFC, 7);
    Pass("any");
    QCOMPARE(m_pScanner->CandidateCount(), std::uint64_t(0x4000));
    const auto cmds = m_pRig->Commands();
    QVERIFY(cmds.size() >= 2 && cmds[0].nCode == 1000 && cmds[0].nParam[0] == 0x82BE);  // the preamble first
    QCOMPARE(Reads(cmds).size(), 20);  // tenths of 6,554 bytes: a block of 4096 and one of 2458 each
    QCOMPARE(Reads(cmds).first(), (QPair<uint, uint>{kRam, 4096}));
    QCOMPARE(m_pLog->Count("step"), 10);
    QCOMPARE(m_pLog->Results(), QStringList{"Scan pass 1 of 0x400000\u20130x40FFFF: 16,384 candidates"});
    QCOMPARE(m_pLog->Names().last(), QStringLiteral("finished scan"));

    SetCounter(kRam + 0x0FFC, 101);
    SetCounter(kRam + 0x8000, 3);  // wrapped: "inc" sees a drop, "inc:4" sees the step
    SetCounter(kRam + 0xFFFC, 6);
    m_pLog->Clear();
    Pass("changed");
    QCOMPARE(m_pScanner->Candidates(), (std::vector<std::uint32_t>{kRam + 0x0FFC, kRam + 0x8000, kRam + 0xFFFC}));
    QCOMPARE(m_pLog->Results(), QStringList{"Scan pass 2 of 0x400000\u20130x40FFFF: 3 candidates"});

    SetCounter(kRam + 0x0FFC, 102);
    SetCounter(kRam + 0x8000, 4);
    m_pLog->Clear();
    Pass("inc");
    QCOMPARE(m_pScanner->Candidates(), (std::vector<std::uint32_t>{kRam + 0x0FFC, kRam + 0x8000}));
    QCOMPARE(m_pScanner->PreviousValue(kRam + 0x8000), std::optional<std::int64_t>(3));
    QCOMPARE(m_pScanner->CurrentValue(kRam + 0x8000), std::optional<std::int64_t>(4));
    QCOMPARE(m_pLog->Results(), QStringList{"Scan pass 3 of 0x400000\u20130x40FFFF: 2 candidates"});
}

void TestScanWorker::cutShortKeepsCandidates_data()
{
    // The second pass fails or is cancelled after part of the range was read.
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("result");  // empty: nothing read, only the status
    QTest::newRow("usb failure on the third block's read")
        << false << "Scan pass stopped after 6,554 of 65,536 bytes: the candidates are as they were";
    QTest::newRow("cancel while the fourth block is read")
        << true << "Scan pass stopped after 13,108 of 65,536 bytes: the candidates are as they were";
}

void TestScanWorker::cutShortKeepsCandidates()
{
    QFETCH(bool, cancel);
    QFETCH(QString, result);
    SetCounter(kRam + 0x10, 1);
    Pass("any");
    SetCounter(kRam + 0x10, 2);
    m_pLog->Clear();
    m_pRig->pAdapter->ClearLog();

    CCancelToken token;
    if (cancel) {
        m_pRig->pTap->SetHook([&](const SSimCommand& c) {
            if (c.nCode == 1001 && c.nParam[0] == kRam + 6554 + 4096)
                token.Cancel();
        });
    } else {
        // Two preamble transfers, then a command and a read per block.
        m_pRig->pBus->ArmFault(ESimFault::Fail, 8);
    }
    Pass("changed", token);

    QCOMPARE(m_pScanner->PassCount(), 1);
    QCOMPARE(m_pScanner->CandidateCount(), std::uint64_t(0x4000));
    QCOMPARE(m_pLog->Results(), QStringList{result});
    QCOMPARE(m_pLog->Has("error 150"), !cancel);
    QCOMPARE(m_pLog->Has("disconnected"), !cancel);
    QCOMPARE(m_pLog->Names().last(), QStringLiteral("finished scan"));
}

void TestScanWorker::firstPassCannotCompare()
{
    SScanJob job;
    job.pScanner = m_pScanner;
    job.step.condition = EScanCondition::Changed;
    job.pSink = m_pLog->Sink();
    job.pLink = m_pRig->pLink;
    ScanThreadProc(std::move(job));
    m_pLog->Deliver();

    QVERIFY(Reads(m_pRig->Commands()).isEmpty());
    QCOMPARE(m_pScanner->PassCount(), 0);
    QCOMPARE(m_pLog->Names(), (QStringList{"progress", "finished scan"}));
}

QTEST_GUILESS_MAIN(TestScanWorker)
#include "tst_ScanWorker.moc"
