// The difference runs of two images of a range, their `verify --all` line, and the snapshot
// worker that reads a range into memory, on the simulated adapter.

#include "TransferTestSupport.h"

#include "drive/DifferenceRuns.h"
#include "drive/SnapshotWorker.h"

#include <QTest>

namespace {

// Start of the 256-byte range that the interrupted snapshots read.
constexpr std::uint32_t kRam = 0x8000;

// Makes test bytes that depend on the offset. Since 256 * 7 is a multiple of 256, the i * 7 part
// repeats every 256 bytes; the i >> 8 part shifts each such block, so data taken from the wrong
// block shows up.
std::vector<std::uint8_t> Pattern(std::uint32_t nSize)
{
    std::vector<std::uint8_t> bytes(nSize);
    for (std::uint32_t i = 0; i < nSize; ++i)
        bytes[i] = std::uint8_t(i * 7 + (i >> 8) + 0x41 + 1);  // never 0x41 at the preamble's addresses below
    return bytes;
}

// "start+length" for each run, to compare as text.
QStringList Spans(const std::vector<SDifferenceRun>& runs)
{
    // The start is in lower-case hex without a prefix and the length in decimal, so one byte at
    // 0x80010 becomes "80010+1".
    QStringList spans;
    for (const SDifferenceRun& run : runs)
        spans << QStringLiteral("%1+%2").arg(run.nStart, 0, 16).arg(run.Length());
    return spans;
}

} // namespace

class TestDifferenceRuns : public QObject
{
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
    void preambleAddresses();
    void runLine_data();
    void runLine();

    void init();
    void cleanup();
    void snapshotReadsTheRange();
    void snapshotCutShortKeepsNothing_data();
    void snapshotCutShortKeepsNothing();

private:
    // Simulated adapter and link, new for every test function and data row, so an armed fault or a
    // hook cannot reach the next one.
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
};

void TestDifferenceRuns::runs_data()
{
    // Offsets into a range at 0x80000 (no preamble address) whose drive byte is flipped.
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("changed");
    QTest::addColumn<QStringList>("spans");

    // With size 0 both vectors are empty and their data() may be null, so the count alone has to
    // stop any access.
    QTest::newRow("empty range") << 0 << QList<int>{} << QStringList{};
    QTest::newRow("equal") << 0x3000 << QList<int>{} << QStringList{};
    QTest::newRow("one byte") << 0x100 << QList<int>{0x10} << QStringList{"80010+1"};
    QTest::newRow("first and last byte") << 0x100 << QList<int>{0, 0xFF} << QStringList{"80000+1", "800ff+1"};
    // Offset 8 is equal and splits the run: a gap of a single byte is enough to start a new one.
    QTest::newRow("adjacent bytes merged") << 0x100 << QList<int>{5, 6, 7, 9} << QStringList{"80005+3", "80009+1"};
    // 4094 to 4097 spans two 4096-byte blocks, one of which an equal-block skip would pass.
    QTest::newRow("across a block boundary") << 0x3000 << QList<int>{4094, 4095, 4096, 4097}
                                             << QStringList{"80ffe+4"};
    // Offset 4095 is the last byte of the first block and 8192 the first of the third, with an
    // equal block between them that must not join the runs.
    QTest::newRow("a block apart") << 0x3000 << QList<int>{4095, 8192} << QStringList{"80fff+1", "82000+1"};
}

void TestDifferenceRuns::runs()
{
    QFETCH(int, size);
    QFETCH(QList<int>, changed);
    QFETCH(QStringList, spans);
    const std::vector<std::uint8_t> reference = Pattern(std::uint32_t(size));
    std::vector<std::uint8_t> drive = reference;
    for (int i : changed)
        drive[std::size_t(i)] ^= 0xA5;

    // XOR with a value other than zero changes any byte, so each listed offset really differs and
    // the others stay equal.
    const std::vector<SDifferenceRun> runs = DifferenceRuns(0x80000, drive.data(), reference.data(), std::uint32_t(size));

    QCOMPARE(Spans(runs), spans);
    for (const SDifferenceRun& run : runs) {
        // A run holds an absolute address; taking off the range's start gives the offset into both
        // images.
        const std::size_t nOffset = run.nStart - 0x80000;
        QCOMPARE(run.drive, std::vector<std::uint8_t>(drive.begin() + nOffset, drive.begin() + nOffset + run.Length()));
        QCOMPARE(run.reference,
                 std::vector<std::uint8_t>(reference.begin() + nOffset, reference.begin() + nOffset + run.Length()));
    }
}

void TestDifferenceRuns::preambleAddresses()
{
    // The drive holds 0x41 at 0x82B6 and 0x82BE after any read; a reference with other bytes
    // there is not different. A drive byte there that is not 0x41 is, against 0x41.
    const std::uint32_t nCount = 0x400;
    const std::vector<std::uint8_t> reference = Pattern(nCount);
    std::vector<std::uint8_t> drive = reference;
    drive[0x2B6] = 0x41;
    drive[0x2BE] = 0x41;
    // The reference has 0x3E and 0x76 at these two offsets, so a plain byte comparison would
    // report both.
    QVERIFY(DifferenceRuns(0x8000, drive.data(), reference.data(), nCount).empty());

    drive[0x2BE] = 0x00;
    drive[0x2BF] ^= 0xFF;
    // 0x82BE now differs from the 0x41 expected there and 0x82BF from the reference. Being
    // neighbours, they form one run, although each is judged against a different source.
    const std::vector<SDifferenceRun> runs = DifferenceRuns(0x8000, drive.data(), reference.data(), nCount);
    QCOMPARE(Spans(runs), QStringList{"82be+2"});
    // The run must show 0x41, the value compared with, and not the 0x76 that the reference holds
    // at this address.
    QCOMPARE(runs[0].reference[0], std::uint8_t(0x41));
    QCOMPARE(runs[0].drive[0], std::uint8_t(0x00));
}

void TestDifferenceRuns::runLine_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");
    QTest::newRow("three") << 3 << "0x00080010 +3 drive 12 13 14 file 00 00 00";
    QTest::newRow("sixteen: all shown")
        << 16 << "0x00080010 +16 drive 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 file "
                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    // Each side shows sixteen bytes at most and then an ellipsis, while +17 still gives the full
    // length.
    QTest::newRow("seventeen: cut")
        << 17 << "0x00080010 +17 drive 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 \u2026 file "
                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \u2026";
}

void TestDifferenceRuns::runLine()
{
    QFETCH(int, length);
    QFETCH(QString, line);
    // The zeros are the reference side, printed after "file". The drive side starts empty and is
    // filled below with values counting up from 0x12.
    SDifferenceRun run{0x80010, std::vector<std::uint8_t>(std::size_t(length), 0), {}};
    for (int i = 0; i < length; ++i)
        run.drive.push_back(std::uint8_t(0x12 + i));
    QCOMPARE(DifferenceRunLine(run), line);
}

// Qt Test calls this before every test function and data row, and cleanup() after it.
void TestDifferenceRuns::init()
{
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
}

void TestDifferenceRuns::cleanup()
{
    m_pLog.reset();
    m_pRig.reset();
}

void TestDifferenceRuns::snapshotReadsTheRange()
{
    const std::vector<std::uint8_t> bytes = Pattern(0x3000);
    m_pRig->pAdapter->SetDriveBytes(0x400000, bytes);
    auto pReport = std::make_shared<SSnapshotReport>();

    // The thread procedure is called directly and runs to its end on the test's own thread, so the
    // report can be read without waiting. The test keeps its own share of the report, as the job
    // is gone after the call.
    SnapshotThreadProc(SSnapshotJob{0x400000, 0x402FFF, pReport, CCancelToken(), m_pLog->Sink(), m_pRig->pLink});
    m_pLog->Deliver();

    QVERIFY(pReport->bComplete);
    QCOMPARE(pReport->bytes, bytes);
    QVERIFY(pReport->time.isValid());
    // The download's read: the preamble, then the range in tenths.
    const QStringList want = QStringList{"progress"} + QStringList(10, QStringLiteral("step"))
                             + QStringList{"progress", "finished snapshot"};
    QCOMPARE(m_pLog->Names(), want);
    QCOMPARE(m_pLog->Results(), QStringList{"Snapshot of 0x400000\u20130x402FFF taken"});
}

void TestDifferenceRuns::snapshotCutShortKeepsNothing_data()
{
    // 256 bytes in tenths of 26: preamble OUT 1 and 2, chunk k's command 2k+1 and data 2k+2.
    QTest::addColumn<uint>("failingTransfer");  // 0: cancelled during the fourth chunk
    QTest::addColumn<QStringList>("reports");
    const QString strNote = QStringLiteral("No snapshot taken: the read stopped after %1 of 256 bytes");
    QTest::newRow("preamble fails") << 1u
                                    << QStringList{"progress", "error 150", "disconnected", strNote.arg(0), "progress",
                                                   "finished snapshot"};
    // Transfer 10 is the fourth chunk's data, so only three chunks count: 3 * 26 = 78. The fourth
    // "step" is there all the same, so a step does not prove that its chunk arrived.
    QTest::newRow("fourth chunk fails")
        << 10u << QStringList{"progress", "step", "step", "step", "step", "error 150", "disconnected", strNote.arg(78),
                              "progress", "finished snapshot"};
    // Here transfer 10 succeeds before the cancel takes effect, so four chunks count: 4 * 26 =
    // 104. A cancel brings no error and no disconnect.
    QTest::newRow("cancelled") << 0u << QStringList{"progress", "step", "step", "step", "step", strNote.arg(104),
                                                    "progress", "finished snapshot"};
}

void TestDifferenceRuns::snapshotCutShortKeepsNothing()
{
    QFETCH(uint, failingTransfer);
    QFETCH(QStringList, reports);
    CCancelToken cancel;
    if (failingTransfer != 0) {
        m_pRig->pBus->ArmFault(ESimFault::Fail, failingTransfer);
    } else {
        // The hook cancels this local token while the worker runs with the one given to its job,
        // so both must share one state for the read to stop.
        m_pRig->pTap->SetAfterHook([&](std::uint32_t nTransfer) {
            if (nTransfer == 10)
                cancel.Cancel();
        });
    }
    auto pReport = std::make_shared<SSnapshotReport>();

    SnapshotThreadProc(SSnapshotJob{kRam, kRam + 0xFF, pReport, cancel, m_pLog->Sink(), m_pRig->pLink});
    m_pLog->Deliver();

    QVERIFY(!pReport->bComplete);
    // Bytes read before the stop are not handed over, so a partial image cannot be taken for a
    // snapshot.
    QVERIFY(pReport->bytes.empty());
    QCOMPARE(m_pLog->Names(), reports);
}

QTEST_GUILESS_MAIN(TestDifferenceRuns)
#include "tst_DifferenceRuns.moc"
