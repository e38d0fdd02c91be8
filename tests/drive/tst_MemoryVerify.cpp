// Verify: the comparison, the file-against-drive worker and an upload's read back, on the
// simulated adapter.

#include "TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/MemoryVerify.h"
#include "platform/StatusCodes.h"
#include "drive/UploadWorker.h"
#include "tests/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(SVerifyDifference)

namespace {

// 13 * 256 is a multiple of 256, so i * 13 alone would repeat every 256 bytes. Adding i >> 8
// shifts each page by one: with seed 0, byte 0 is 0x00 and byte 0x100 is 0x01. Data taken from the
// wrong page therefore shows up as a difference. Equal seeds give equal bytes, and a shorter
// pattern is the start of a longer one.
QByteArray Pattern(int nSize, int nSeed = 0)
{
    QByteArray bytes(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        bytes[i] = char((i * 13 + (i >> 8) + nSeed) & 0xFF);
    return bytes;
}

// Puts bytes straight into the simulated memory. This leaves no entry in the command log, so the
// tests can still count what a worker sends.
void SetDrive(CSimAdapter& adapter, std::uint32_t nAddress, const QByteArray& bytes)
{
    adapter.SetDriveBytes(nAddress, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The report is shared between job and test: the worker fills it and the test reads it afterwards.
// A null pVerify gives a job with no report, as the plain download below uses.
STransferJob NewJob(const CMessageLog& log, const QString& strPath, std::uint32_t nStart, std::uint32_t nEnd,
                    std::shared_ptr<SVerifyReport> pVerify, const CCancelToken& cancel)
{
    STransferJob job = LogJob(log, strPath, nStart, nEnd, cancel);
    job.pVerify = std::move(pVerify);
    return job;
}

// The tests below count code 1000, sent once for each byte written, the preamble's two included,
// and code 1001, sent once for each chunk read.
int CountCode(const std::vector<SSimCommand>& cmds, std::uint32_t nCode)
{
    return int(std::count_if(cmds.begin(), cmds.end(), [&](const SSimCommand& c) { return c.nCode == nCode; }));
}

// The progress steps as the log names them, to be spliced into an expected message list; 0 gives
// an empty list.
QStringList Steps(int n)
{
    return QStringList(n, QStringLiteral("step"));
}

// Ranges that start here stay clear of 0x82B6 and 0x82BE, which the preamble overwrites with 0x41,
// so their bytes remain as the test set them.
constexpr std::uint32_t kExt = 0x400000;

} // namespace

class TestMemoryVerify : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each data row as well as each plain test, so a row
    // never sees another row's files, drive contents or commands.
    void init();
    void cleanup();

    void compare_data();
    void compare();

    void verifyFile_data();
    void verifyFile();
    void verifyReadsAsTheDownloadDoes();
    void verifyReadFailure_data();
    void verifyReadFailure();
    void verifyPreambleAddresses_data();
    void verifyPreambleAddresses();

    void uploadReadBack_data();
    void uploadReadBack();
    void uploadFailureSkipsTheReadBack();
    void uploadCancelSkipsTheReadBack();

private:
    QString Path(const QString& name) const { return m_pDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    // Refers to the rig's link, so it is filled after the rig is built and let go before it.
    std::unique_ptr<CMessageLog> m_pLog;
    CCancelToken m_cancel;  // the jobs' token
};

void TestMemoryVerify::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pLog->SetLink(m_pRig->pLink);
    // A cancelled token would stay cancelled for the tests that follow, so each test starts with a
    // new one.
    m_cancel = CCancelToken();
}

void TestMemoryVerify::cleanup()
{
    // A hook may hold references to locals of the test function, which has returned by now, so it
    // is removed before anything else is torn down.
    m_pRig->pTap->SetHook(nullptr);
    m_pLog.reset();
    m_pRig.reset();
    m_pDir.reset();
}

void TestMemoryVerify::compare_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("changed");  // offsets whose expected byte is flipped
    QTest::addColumn<int>("listed");

    QTest::newRow("equal") << 0x3000 << QList<int>{} << 0;
    QTest::newRow("empty") << 0 << QList<int>{} << 0;
    QTest::newRow("first byte") << 16 << QList<int>{0} << 1;
    // Size 0x2001 leaves a single byte after two full blocks of 4096, and that byte is the one
    // that differs.
    QTest::newRow("last byte of a long range") << 0x2001 << QList<int>{0x2000} << 1;
    // 0xFFF is the last byte of the first 4096 and 0x1000 the first of the next, so a comparison
    // done in blocks must neither skip nor repeat a byte where they meet.
    QTest::newRow("either side of a 4096 boundary") << 0x2000 << QList<int>{0xFFF, 0x1000} << 2;
    // Offsets 3, 303, 603 and so on up to 5703, all inside the 0x2000 bytes. The sixteenth, the
    // last one listed, is 4503.
    QList<int> many;
    for (int i = 0; i < 20; ++i)
        many << 3 + i * 300;
    QTest::newRow("twenty: sixteen listed") << 0x2000 << many << 16;
}

void TestMemoryVerify::compare()
{
    QFETCH(int, size);
    QFETCH(QList<int>, changed);
    QFETCH(int, listed);
    const QByteArray drive = Pattern(size, 3);
    QByteArray expected = drive;
    // Inverting all the bits ensures that the byte differs, whatever the pattern holds there.
    for (int i : changed)
        expected[i] = char(~expected[i]);

    const SVerifyReport report = CompareMemory(0x80000, reinterpret_cast<const std::uint8_t*>(drive.constData()),
                                               reinterpret_cast<const std::uint8_t*>(expected.constData()),
                                               std::uint32_t(size));

    QVERIFY(report.bCompared);
    QCOMPARE(report.Identical(), changed.isEmpty());
    // The count covers all the differences, even when the list stops at sixteen: the last row
    // expects 20 here.
    QCOMPARE(report.nDifferent, std::uint32_t(changed.size()));
    QCOMPARE(int(report.differences.size()), listed);
    // The list must hold the first differences in rising address order, each with the drive's byte
    // before the expected one.
    for (int i = 0; i < listed; ++i) {
        const int n = changed[i];
        const SVerifyDifference want{0x80000u + std::uint32_t(n), std::uint8_t(drive[n]), std::uint8_t(expected[n])};
        QCOMPARE(report.differences[std::size_t(i)], want);
    }
}

void TestMemoryVerify::verifyFile_data()
{
    QTest::addColumn<int>("fileSize");  // -1: no file
    QTest::addColumn<int>("changedAt"); // offset of the one differing byte; -1: none
    QTest::addColumn<QString>("error");  // empty: none

    QTest::newRow("equal") << 0x100 << -1 << "";
    QTest::newRow("one byte differs") << 0x100 << 0x10 << "error 159";
    QTest::newRow("file shorter than the range") << 0xFF << -1 << "error 151";
    QTest::newRow("file longer than the range") << 0x101 << -1 << "error 151";
    QTest::newRow("no file") << -1 << -1 << "error 151";
}

void TestMemoryVerify::verifyFile()
{
    QFETCH(int, fileSize);
    QFETCH(int, changedAt);
    QFETCH(QString, error);
    // The file uses the same seed, so a file of 0xFF or 0x101 bytes agrees with the drive as far
    // as both go. Its length alone is the reason for error 151.
    const QByteArray drive = Pattern(0x100, 7);
    SetDrive(*m_pRig->pAdapter, kExt, drive);
    QByteArray file = Pattern(fileSize < 0 ? 0 : fileSize, 7);
    if (changedAt >= 0)
        file[changedAt] = char(0x34);
    if (fileSize >= 0)
        QVERIFY(WriteFile(Path("f.bin"), file));
    auto pReport = std::make_shared<SVerifyReport>();

    // The worker function is called directly, with no thread started here. Deliver() comes before
    // Names() so that the posted messages are in the list.
    VerifyThreadProc(NewJob(*m_pLog, Path("f.bin"), kExt, kExt + 0xFF, pReport, m_cancel));
    m_pLog->Deliver();

    const bool bFileBad = error == "error 151";
    QCOMPARE(pReport->bCompared, !bFileBad);
    // A report that was never compared must not count as identical, so the error 151 rows expect
    // false here although no difference was found.
    QCOMPARE(pReport->Identical(), error.isEmpty());
    // A file that cannot be compared costs no adapter traffic.
    QCOMPARE(m_pRig->Commands().empty(), bFileBad);
    // The opening progress, the closing progress and "finished download" come in all cases. The
    // ten steps appear once the range is really read, and the error stands after them.
    QStringList want{"progress"};
    if (!bFileBad)
        want << Steps(10);
    if (!error.isEmpty())
        want << error;
    want << "progress" << "finished download";
    QCOMPARE(m_pLog->Names(), want);
    if (changedAt >= 0) {
        QCOMPARE(pReport->nDifferent, 1u);
        // The drive's byte at 0x10 is 0xD7: 16 * 13 + 7 = 215. The file has 0x34 there.
        const SVerifyDifference diff{kExt + 0x10, std::uint8_t(drive[0x10]), 0x34};
        QCOMPARE(pReport->differences, std::vector<SVerifyDifference>{diff});
    }
}

// The same commands on the wire as a download of the range: preamble, then reads by tenths.
void TestMemoryVerify::verifyReadsAsTheDownloadDoes()
{
    // The file is built from the simulator's own initial ROM bytes, so it matches the drive
    // without any memory being set first.
    const QByteArray rom = [] {
        QByteArray out;
        for (std::uint32_t a = 0x80000; a < 0x88000; ++a)
            out.append(char(CSimAdapter::InitialRomByte(a)));
        return out;
    }();
    QVERIFY(WriteFile(Path("rom.bin"), rom));
    DownloadThreadProc(NewJob(*m_pLog, Path("down.bin"), 0x80000, 0x87FFF, nullptr, m_cancel));
    const auto download = m_pRig->Commands();
    // Clearing the log after copying the download's commands leaves just the verify's commands for
    // the second copy.
    m_pRig->pAdapter->ClearLog();
    auto pReport = std::make_shared<SVerifyReport>();

    VerifyThreadProc(NewJob(*m_pLog, Path("rom.bin"), 0x80000, 0x87FFF, pReport, m_cancel));

    QVERIFY(pReport->Identical());
    const auto verify = m_pRig->Commands();
    // Equal sizes first, because the loop reads download at the verify's indexes.
    QCOMPARE(verify.size(), download.size());
    for (std::size_t i = 0; i < verify.size(); ++i) {
        QCOMPARE(verify[i].nCode, download[i].nCode);
        // Copied into vectors so that the four parameters are compared by value.
        QCOMPARE(std::vector<std::uint32_t>(verify[i].nParam, verify[i].nParam + 4),
                 std::vector<std::uint32_t>(download[i].nParam, download[i].nParam + 4));
    }
}

void TestMemoryVerify::verifyReadFailure_data()
{
    // 256 bytes: preamble OUT 1 and 2, chunk k's command 2k+1 and data 2k+2.
    QTest::addColumn<uint>("failingTransfer");
    // Chunks count from 1 here: the fourth has its data in transfer 2 * 4 + 2 = 10, and the tenth
    // in transfer 22. The failing chunk's own step is included, so a step is reported before that
    // chunk's data has arrived.
    QTest::addColumn<int>("steps");
    QTest::newRow("preamble") << 1u << 0;
    QTest::newRow("fourth chunk's data") << 10u << 4;
    QTest::newRow("last chunk's data") << 22u << 10;
}

void TestMemoryVerify::verifyReadFailure()
{
    QFETCH(uint, failingTransfer);
    QFETCH(int, steps);
    // The file differs from the drive: a partial read must still give no verdict.
    QVERIFY(WriteFile(Path("f.bin"), QByteArray(0x100, char(0x77))));
    // Taken before the run, since the failure ends in a disconnect and the last check asks this
    // same controller whether it was closed.
    const auto pController = m_pRig->Current();
    m_pRig->pBus->ArmFault(ESimFault::Fail, failingTransfer);
    auto pReport = std::make_shared<SVerifyReport>();

    VerifyThreadProc(NewJob(*m_pLog, Path("f.bin"), kExt, kExt + 0xFF, pReport, m_cancel));
    m_pLog->Deliver();

    QVERIFY(!pReport->bCompared);
    // A failed transfer gives error 150 and "disconnected", and the usual closing pair still
    // follows.
    const QStringList want = QStringList{"progress"} + Steps(steps) + QStringList{"error 150", "disconnected"}
        + QStringList{"progress", "finished download"};
    QCOMPARE(m_pLog->Names(), want);
    QVERIFY(!pController->IsOpen());
}

void TestMemoryVerify::verifyPreambleAddresses_data()
{
    // The file is the drive's old contents but for the bytes at 0x82B6 and 0x82BE (where the
    // range holds them); the verify's own preamble then writes 0x41 to both.
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("file82B6");
    QTest::addColumn<int>("file82BE");
    QTest::addColumn<int>("drive82B6");  // -1: as the preamble left it
    QTest::addColumn<QString>("note");   // empty: none

    QTest::newRow("whole window, both differ")
        << 0x8000u << 0x8000 << 0x4E << 0x00 << -1
        << "note: 0x82B6 and 0x82BE hold 0x41 after every access; the file's 0x4E and 0x00 cannot stay there";
    QTest::newRow("both hold 0x41 already") << 0x8000u << 0x400 << 0x41 << 0x41 << -1 << "";
    QTest::newRow("only 0x82BE differs")
        << 0x8000u << 0x400 << 0x41 << 0x00 << -1
        << "note: 0x82BE holds 0x41 after every access; the file's 0x00 cannot stay there";
    // 0x8200 + 0xB7 - 1 is 0x82B6, so the range's last byte is the first special address and
    // 0x82BE lies outside. The note must name just the one.
    QTest::newRow("range ends at 0x82B6")
        << 0x8200u << 0xB7 << 0xFF << 0 << -1
        << "note: 0x82B6 holds 0x41 after every access; the file's 0xFF cannot stay there";
    QTest::newRow("range starts at 0x82BE")
        << 0x82BEu << 0x10 << 0 << 0x9A << -1
        << "note: 0x82BE holds 0x41 after every access; the file's 0x9A cannot stay there";
    // Seven bytes from 0x82B7 to 0x82BD touch neither address, so no note is expected.
    QTest::newRow("range between them") << 0x82B7u << 7 << 0 << 0 << -1 << "";
    // Compared against 0x41: a drive that does not hold it there differs, even from the file.
    QTest::newRow("drive lost 0x41 at 0x82B6") << 0x8000u << 0x400 << 0x12 << 0x41 << 0x12
                                              << "note: 0x82B6 holds 0x41 after every access; the file's 0x12 cannot "
                                                 "stay there";
}

void TestMemoryVerify::verifyPreambleAddresses()
{
    QFETCH(uint, start);
    QFETCH(int, count);
    QFETCH(int, file82B6);
    QFETCH(int, file82BE);
    QFETCH(int, drive82B6);
    QFETCH(QString, note);
    const QByteArray drive = Pattern(count, 5);
    SetDrive(*m_pRig->pAdapter, start, drive);
    QByteArray file = drive;
    for (const auto& [nAddress, nByte] : {std::pair{0x82B6u, file82B6}, std::pair{0x82BEu, file82BE}}) {
        // One unsigned comparison covers both sides of the range. With a start of 0x82BE, 0x82B6 -
        // 0x82BE wraps to 0xFFFFFFF8, which is far above the count, so that byte is left alone.
        if (nAddress - start < uint(count))
            file[int(nAddress - start)] = char(nByte);
    }
    QVERIFY(WriteFile(Path("f.bin"), file));
    if (drive82B6 >= 0) {
        // The byte is changed when a read command is seen, after the preamble has gone out. Set
        // any earlier, it would be overwritten by the preamble's 0x41.
        m_pRig->pTap->SetHook([&](const SSimCommand& c) {
            if (c.nCode == 1001)
                m_pRig->pAdapter->SetDriveBytes(0x82B6, {std::uint8_t(drive82B6)});
        });
    }
    auto pReport = std::make_shared<SVerifyReport>();

    VerifyThreadProc(NewJob(*m_pLog, Path("f.bin"), start, start + uint(count) - 1, pReport, m_cancel));
    m_pLog->Deliver();

    QVERIFY(pReport->bCompared);
    QStringList want{"progress"};
    if (!note.isEmpty())
        want << note;
    if (drive82B6 >= 0) {
        want << "error 159";
        QCOMPARE(pReport->nDifferent, 1u);
        // Drive and file both hold 0x12 here, yet it is a difference, because the value expected
        // at this address is 0x41 and not the file's.
        const SVerifyDifference diff{0x82B6, std::uint8_t(drive82B6), 0x41};
        QCOMPARE(pReport->differences, std::vector<SVerifyDifference>{diff});
    } else {
        // The file's own bytes at the two addresses raise a note but no difference, as long as the
        // drive holds 0x41 there.
        QVERIFY(pReport->Identical());
    }
    want << "progress" << "finished download";
    QStringList names = m_pLog->Names();
    // Steps are dropped so that one expected list serves ranges from 7 bytes to 0x8000. The note
    // must still come before the error.
    names.removeAll("step");
    QCOMPARE(names, want);
}

void TestMemoryVerify::uploadReadBack_data()
{
    QTest::addColumn<bool>("loseWrite");
    QTest::newRow("written as asked") << false;
    QTest::newRow("a write lost") << true;
}

void TestMemoryVerify::uploadReadBack()
{
    QFETCH(bool, loseWrite);
    const QByteArray file = Pattern(0x100, 1);
    QVERIFY(WriteFile(Path("up.bin"), file));
    // The drive drops byte 0x20 of the upload: it holds its old value when the read back starts.
    if (loseWrite) {
        // The first read command comes after all the upload's writes, so 0xEE replaces the byte
        // just written (0xA1, from 32 * 13 + 1) in time for the comparison.
        m_pRig->pTap->SetHook([this](const SSimCommand& c) {
            if (c.nCode == 1001)
                m_pRig->pAdapter->SetDriveBytes(kExt + 0x20, {0xEE});
        });
    }
    auto pReport = std::make_shared<SVerifyReport>();

    UploadThreadProc(NewJob(*m_pLog, Path("up.bin"), kExt, kExt + 0xFF, pReport, m_cancel));
    m_pLog->Deliver();

    QVERIFY(pReport->bCompared);
    // The upload, then the bar starts again for the read back.
    QStringList want = QStringList{"progress"} + Steps(10) + QStringList{"progress"} + Steps(10);
    if (loseWrite) {
        want << "error 159";
        QCOMPARE(pReport->nDifferent, 1u);
        const SVerifyDifference diff{kExt + 0x20, 0xEE, std::uint8_t(file[0x20])};
        QCOMPARE(pReport->differences, std::vector<SVerifyDifference>{diff});
    } else {
        QVERIFY(pReport->Identical());
    }
    // A difference does not stop the ending: "update" and "finished upload" follow error 159 just
    // as they follow a clean match.
    want << "progress" << "update" << "finished upload";
    QCOMPARE(m_pLog->Names(), want);
    const auto cmds = m_pRig->Commands();
    QCOMPARE(CountCode(cmds, 1000), 2 + 0x100 + 2);  // upload preamble, bytes, read-back preamble
    // One read command for each of the ten steps of the read back.
    QCOMPARE(CountCode(cmds, 1001), 10);
}

void TestMemoryVerify::uploadFailureSkipsTheReadBack()
{
    QVERIFY(WriteFile(Path("up.bin"), Pattern(0x100, 1)));
    // Transfer 50 comes after the two preamble writes and well before the 256 byte writes are
    // done, so the upload breaks off in the middle.
    m_pRig->pBus->ArmFault(ESimFault::Fail, 50);
    auto pReport = std::make_shared<SVerifyReport>();

    UploadThreadProc(NewJob(*m_pLog, Path("up.bin"), kExt, kExt + 0xFF, pReport, m_cancel));
    m_pLog->Deliver();

    QVERIFY(!pReport->bCompared);
    // Exactly one error: the missing read back must not add a second one.
    QCOMPARE(m_pLog->Names().filter("error"), QStringList{"error 150"});
    QCOMPARE(CountCode(m_pRig->Commands(), 1001), 0);
}

void TestMemoryVerify::uploadCancelSkipsTheReadBack()
{
    QVERIFY(WriteFile(Path("up.bin"), Pattern(0x100, 1)));
    // "Cancel" while the last byte goes out: the upload ends whole, and nothing is read.
    m_pRig->pTap->SetHook([this](const SSimCommand& c) {
        // The first parameter of a write is its address, and kExt + 0xFF is the last one of the
        // range. By then no byte is left for the cancel to hold back.
        if (c.nCode == 1000 && c.nParam[0] == kExt + 0xFF)
            m_cancel.Cancel();
    });
    auto pReport = std::make_shared<SVerifyReport>();

    UploadThreadProc(NewJob(*m_pLog, Path("up.bin"), kExt, kExt + 0xFF, pReport, m_cancel));
    m_pLog->Deliver();

    QVERIFY(!pReport->bCompared);
    // A cancel is no error, and the report simply stays without a verdict.
    QCOMPARE(m_pLog->Names().filter("error"), QStringList());
    const auto cmds = m_pRig->Commands();
    // All 258 writes went out, which shows that the cancel cost the read back alone.
    QCOMPARE(CountCode(cmds, 1000), 2 + 0x100);
    QCOMPARE(CountCode(cmds, 1001), 0);
}

QTEST_GUILESS_MAIN(TestMemoryVerify)
#include "tst_MemoryVerify.moc"
