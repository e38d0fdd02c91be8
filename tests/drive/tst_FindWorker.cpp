// The search worker against the simulated adapter: it reads as a download does, finds what
// lies across block and chunk boundaries, wraps once, and says what it searched when a
// failure or "Cancel" cuts it short.

#include "TransferTestSupport.h"

#include "drive/FindWorker.h"

#include <QTest>

namespace {

// The tests place their bytes relative to this address, and most of their search ranges begin at
// it.
constexpr std::uint32_t kRam = 0x400000;  // external RAM: clear of the preamble's addresses

void SetDrive(CSimAdapter& adapter, std::uint32_t nAddress, const std::vector<std::uint8_t>& bytes)
{
    adapter.SetDriveBytes(nAddress, bytes);
}

const std::vector<std::uint8_t> kBytes{0xDE, 0xAD, 0xBE, 0xEF};

// Aborts the run on a bad pattern, so that no test searches for an empty one.
SFindPattern Parsed(const QString& strText)
{
    SFindPattern pattern;
    if (!ParseFindQuery(SFindQuery{EFindKind::Hex, strText, false, {}}, pattern))
        qFatal("bad fixture pattern");
    return pattern;
}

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

// The reads a download of the range makes: tenths, each in blocks of 4096 bytes.
QList<QPair<uint, uint>> DownloadReads(std::uint32_t nStart, std::uint32_t nCount)
{
    QList<QPair<uint, uint>> out;
    // Rounded up, so that ten chunks always cover the range. For 0x40000 = 262,144 bytes this
    // gives 26,215: nine full chunks make 235,935 and the last one has 26,209.
    const std::uint32_t nChunk = (nCount + 9) / 10;
    for (std::uint32_t nChunkAt = 0; nChunkAt < nCount; nChunkAt += nChunk) {
        const std::uint32_t nEnd = std::min(nCount, nChunkAt + nChunk);
        // Blocks are counted from the chunk's start, not the range's, so each chunk may end in a
        // short block: 26,215 bytes are six blocks of 4096 and one of 1639.
        for (std::uint32_t n = nChunkAt; n < nEnd; n += 4096)
            out.append({nStart + n, std::min<std::uint32_t>(4096, nEnd - n)});
    }
    return out;
}

// The order of the two commands matters, and the size is tested first so that a shorter list is
// never indexed.
bool IsPreamble(const std::vector<SSimCommand>& cmds)
{
    return cmds.size() >= 2 && cmds[0].nCode == 1000 && cmds[0].nParam[0] == 0x82BE && cmds[1].nCode == 1000
           && cmds[1].nParam[0] == 0x82B6;
}

} // namespace

// Each test places bytes on the simulated drive, builds a job with Job() and calls
// FindThreadProc() directly, so the search has ended when the call returns. Deliver() has to come
// before the log is examined. The report, the commands the adapter saw and the log are then
// compared with each other's account of the same search.
class TestFindWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findAllReadsAsADownload();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void forwardStopsReadingWhenFound();
    void usbFailure_data();
    void usbFailure();
    void cancel();

private:
    // Fills a job with the fixture's shared parts. The ranges include their last address. nFrom
    // and bWrap matter to the tests of a single direction, and a test that wants bytes around its
    // matches sets nContext afterwards.
    SFindJob Job(const QString& strPattern, std::vector<SFindRange> ranges, EFindDirection direction,
                 std::uint32_t nFrom = 0, bool bWrap = true)
    {
        SFindJob job;
        job.pattern = Parsed(strPattern);
        job.ranges = std::move(ranges);
        job.direction = direction;
        job.nFrom = nFrom;
        job.bWrap = bWrap;
        // The job is moved into the worker, so the test keeps its own hold on the report to read
        // it afterwards.
        job.pReport = m_pReport;
        // cancel() triggers m_cancel after the job has taken its token, so the two must share one
        // state.
        job.cancel = m_cancel;
        job.pSink = m_pLog->Sink();
        job.pLink = m_pRig->pLink;
        return job;
    }

    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
    std::shared_ptr<SFindReport> m_pReport;
    CCancelToken m_cancel;
};

void TestFindWorker::init()
{
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pReport = std::make_shared<SFindReport>();
    // A new token for each test, so that a cancellation does not carry over into the next one.
    m_cancel = CCancelToken();
}

// Takes the log and the rig down in the reverse of the order in which init() built them.
void TestFindWorker::cleanup()
{
    m_pLog.reset();
    m_pRig.reset();
}

void TestFindWorker::findAllReadsAsADownload()
{
    // At the window's start, across the first 4096-byte block, across the first tenth
    // (26,215 bytes), overlapping itself, and ending on the window's last byte.
    const std::vector<std::uint32_t> at{kRam, kRam + 4094, kRam + 26213, kRam + 0x20000, kRam + 0x20002, kRam + 0x3FFFC};
    // The writes at 0x20000 and 0x20002 overlap and together leave DE AD DE AD BE EF. The first DE
    // looks promising, as its third byte DE fits ?E, but the fourth is AD and not EF, so only the
    // start at 0x20002 matches.
    for (const std::uint32_t n : at)
        SetDrive(*m_pRig->pAdapter, n, n == kRam + 0x20000 ? std::vector<std::uint8_t>{0xDE, 0xAD, 0xDE, 0xAD} : kBytes);
    SetDrive(*m_pRig->pAdapter, kRam + 0x20004, {0xBE, 0xEF});

    SFindJob job = Job("DE ?? ?E EF", {{kRam, kRam + 0x3FFFF}}, EFindDirection::All);
    // Two bytes on each side make eight for a four-byte match inside the window, and six for one
    // at either end.
    job.nContext = 2;
    FindThreadProc(std::move(job));
    m_pLog->Deliver();

    const std::vector<std::uint32_t> expected{kRam, kRam + 4094, kRam + 26213, kRam + 0x20002, kRam + 0x3FFFC};
    QCOMPARE(m_pReport->matches, expected);
    // The bytes around a match are the drive's, cut at the window's ends.
    QCOMPARE(m_pReport->around.size(), expected.size());
    QCOMPARE(m_pReport->around.front().nAt, kRam);
    QCOMPARE(m_pReport->around.front().bytes, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF, 0, 0}));
    QCOMPARE(m_pReport->around[3].nAt, kRam + 0x20000);
    QCOMPARE(m_pReport->around[3].bytes, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0}));
    QCOMPARE(m_pReport->around.back().bytes, (std::vector<std::uint8_t>{0, 0, 0xDE, 0xAD, 0xBE, 0xEF}));
    QVERIFY(m_pReport->bComplete);
    // Exactly the window's size: bytes carried over to join two blocks must not be counted twice.
    QCOMPARE(m_pReport->nSearched, std::uint64_t(0x40000));
    const auto cmds = m_pRig->Commands();
    QVERIFY(IsPreamble(cmds));
    // These reads do not overlap, so a match across a boundary has to be found from bytes the
    // worker still holds, not by reading them again.
    QCOMPARE(Reads(cmds), DownloadReads(kRam, 0x40000));
    QCOMPARE(m_pLog->Results(), QStringList{"Found 5 matches in 0x400000\u20130x43FFFF"});
    QCOMPARE(m_pLog->Names().last(), QStringLiteral("finished find"));
    QCOMPARE(m_pLog->Count("step"), 10);
}

void TestFindWorker::nextAndPrevious_data()
{
    // The pattern lies at 0x400100 and 0x408000 (there followed by 01) in 0x400000–0x40FFFF.
    QTest::addColumn<int>("direction");
    QTest::addColumn<uint>("from");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<uint>("found");  // 0: none
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<QString>("result");

    // The direction goes through the table as an int and nextAndPrevious() casts it back, so the
    // enum needs no metatype declaration.
    const int F = int(EFindDirection::Forward);
    const int B = int(EFindDirection::Backward);
    const QString p = "DE AD BE EF";
    const QString none = "Not found in 0x400000\u20130x40FFFF";
    QTest::newRow("forward from the start") << F << kRam << true << p << 0x400100u << false << "Found at 0x400100";
    // A forward search includes a match that starts at the address it is given; stepping on to the
    // next one takes an address one higher, as in the row below.
    QTest::newRow("forward at the match") << F << 0x400100u << true << p << 0x400100u << false << "Found at 0x400100";
    QTest::newRow("forward past the first") << F << 0x400101u << true << p << 0x408000u << false << "Found at 0x408000";
    QTest::newRow("forward wraps") << F << 0x408001u << true << p << 0x400100u << true << "Found at 0x400100";
    // BE EF 01 lies at 0x408002 to 0x408004, so the first pass, starting on its last byte, cannot
    // see it. The second pass must read a little beyond its starting address, or this match would
    // be lost.
    QTest::newRow("forward wraps to one across the start")
        << F << 0x408004u << true << "BE EF 01" << 0x408002u << true << "Found at 0x408002";
    QTest::newRow("forward, no wrap") << F << 0x408001u << false << p << 0u << false << none;
    // The whole region is searched before the answer is no, so the wrap is reported even though
    // nothing was found.
    QTest::newRow("forward, absent") << F << 0x404000u << true << "DE AD BE EE" << 0u << true << none;
    // A backward search leaves out a match that starts at the given address, so repeating it from
    // the last match found moves on.
    QTest::newRow("backward") << B << 0x408000u << true << p << 0x400100u << false << "Found at 0x400100";
    QTest::newRow("backward from the end") << B << 0x40FFFFu << true << p << 0x408000u << false << "Found at 0x408000";
    // Only the start has to lie before the given address: the match at 0x408000 runs on to
    // 0x408003 and still counts.
    QTest::newRow("backward across from") << B << 0x408002u << true << p << 0x408000u << false << "Found at 0x408000";
    QTest::newRow("backward wraps") << B << 0x400100u << true << p << 0x408000u << true << "Found at 0x408000";
    // Nothing lies before the region's first byte, so the search begins at the end at once and is
    // not reported as wrapped.
    QTest::newRow("backward from the start wraps") << B << kRam << true << p << 0x408000u << false << "Found at 0x408000";
    QTest::newRow("backward, no wrap") << B << 0x400100u << false << p << 0u << false << none;
    QTest::newRow("backward, absent") << B << 0x404000u << true << "AD DE" << 0u << true << none;
}

void TestFindWorker::nextAndPrevious()
{
    QFETCH(int, direction);
    QFETCH(uint, from);
    QFETCH(bool, wrap);
    QFETCH(QString, pattern);
    QFETCH(uint, found);
    QFETCH(bool, wrapped);
    QFETCH(QString, result);
    SetDrive(*m_pRig->pAdapter, 0x400100, kBytes);
    SetDrive(*m_pRig->pAdapter, 0x408000, {0xDE, 0xAD, 0xBE, 0xEF, 0x01});

    FindThreadProc(Job(pattern, {{kRam, 0x40FFFF}}, EFindDirection(direction), from, wrap));
    m_pLog->Deliver();

    QCOMPARE(m_pReport->matches, found != 0 ? std::vector<std::uint32_t>{found} : std::vector<std::uint32_t>{});
    QCOMPARE(m_pReport->bWrapped, wrapped);
    // Finding nothing, or not being allowed to wrap, is still a complete search.
    QVERIFY(m_pReport->bComplete);
    QCOMPARE(m_pLog->Results(), QStringList{result});
    const QString note = direction == int(EFindDirection::Forward) ? "Search wrapped at the region's end"
                                                                  : "Search wrapped at the region's start";
    QCOMPARE(m_pLog->Has(note), wrapped);
    QCOMPARE(m_pLog->Names().last(), QStringLiteral("finished find"));
}

void TestFindWorker::forwardStopsReadingWhenFound()
{
    SetDrive(*m_pRig->pAdapter, 0x400FFE, kBytes);  // across the first two blocks

    // The starting address is left at 0, below the range, and the search begins at the range's
    // first byte.
    FindThreadProc(Job("DE AD BE EF", {{kRam, 0x43FFFF}}, EFindDirection::Forward));
    m_pLog->Deliver();

    QCOMPARE(m_pReport->matches, std::vector<std::uint32_t>{0x400FFE});
    // The first block ends at 0x400FFF with DE AD, and the second brings BE EF. The match is then
    // whole, and the rest of the tenth is not read.
    QCOMPARE(Reads(m_pRig->Commands()), (QList<QPair<uint, uint>>{{kRam, 4096}, {kRam + 4096, 4096}}));
    QCOMPARE(m_pReport->nSearched, std::uint64_t(8192));
    QCOMPARE(m_pLog->Results(), QStringList{"Found at 0x400FFE"});
}

void TestFindWorker::usbFailure_data()
{
    // 64 KiB: two preamble transfers, then a command and a read per block; a tenth (6,554
    // bytes) is a block of 4096 and one of 2458.
    QTest::addColumn<uint>("failingTransfer");
    QTest::addColumn<uint>("searched");

    QTest::newRow("preamble") << 2u << 0u;
    QTest::newRow("first read") << 4u << 0u;
    QTest::newRow("second block's command") << 5u << 4096u;
    QTest::newRow("third block's read") << 8u << 6554u;
    // Block k has its command at transfer 2k + 1 and its read at 2k + 2, so 42 is the read of the
    // twentieth and last block. Nine tenths of 6554 and one block of 4096 have been searched by
    // then, 63,082 bytes.
    QTest::newRow("last read") << 42u << 9u * 6554u + 4096u;
}

void TestFindWorker::usbFailure()
{
    QFETCH(uint, failingTransfer);
    QFETCH(uint, searched);
    // Taken before the search, so that this same controller can be asked afterwards whether it was
    // closed.
    const auto pController = m_pRig->Current();
    m_pRig->pBus->ArmFault(ESimFault::Fail, failingTransfer);

    FindThreadProc(Job("DE AD", {{kRam, 0x40FFFF}}, EFindDirection::All));
    m_pLog->Deliver();

    QVERIFY(!m_pReport->bComplete);
    QCOMPARE(m_pReport->nSearched, std::uint64_t(searched));
    // The address of the first byte not searched; a block whose transfer failed adds nothing.
    QCOMPARE(m_pReport->nStoppedAt, kRam + searched);
    QVERIFY(m_pLog->Has("error 150"));
    QVERIFY(m_pLog->Has("disconnected"));
    QVERIFY(!pController->IsOpen());
    const QString stopped = QStringLiteral("Search stopped after %1 of 65,536 bytes").arg(QLocale(QLocale::English).toString(searched));
    // A failure before the first block is in leaves no result line at all, only the error. The
    // English locale writes the count with a comma, as in 6,554.
    QCOMPARE(m_pLog->Results(), searched > 0 ? QStringList{stopped} : QStringList{});
    QCOMPARE(m_pLog->Names().last(), QStringLiteral("finished find"));
}

void TestFindWorker::cancel()
{
    // "Cancel" while the fourth block is read: that block is searched, no further one is read.
    m_pRig->pTap->SetHook([&](const SSimCommand& c) {
        // The first tenth has blocks of 4096 and 2458 bytes, so the second tenth's second block,
        // the fourth in all, starts at 6554 + 4096.
        if (c.nCode == 1001 && c.nParam[0] == kRam + 6554 + 4096)
            m_cancel.Cancel();
    });
    SetDrive(*m_pRig->pAdapter, kRam + 6554 + 4096, kBytes);  // in the block in hand: found
    SetDrive(*m_pRig->pAdapter, kRam + 0x8000, kBytes);       // never read

    // Tenths are taken of each range by itself: 6554 bytes for the first, not a tenth of the sum.
    // The result line, however, gives the sum of both, 65,536 + 32,768 = 98,304.
    FindThreadProc(Job("DE AD BE EF", {{kRam, 0x40FFFF}, {0x8000, 0xFFFF}}, EFindDirection::All));
    m_pLog->Deliver();

    QVERIFY(!m_pReport->bComplete);
    QCOMPARE(Reads(m_pRig->Commands()).size(), 4);
    QCOMPARE(m_pReport->matches, std::vector<std::uint32_t>{kRam + 6554 + 4096});
    QCOMPARE(m_pReport->nSearched, std::uint64_t(6554 + 4096 + 2458));
    QCOMPARE(m_pLog->Results(), QStringList{"Search stopped after 13,108 of 98,304 bytes"});
    QCOMPARE(m_pLog->Names().last(), QStringLiteral("finished find"));
}

QTEST_GUILESS_MAIN(TestFindWorker)
#include "tst_FindWorker.moc"
