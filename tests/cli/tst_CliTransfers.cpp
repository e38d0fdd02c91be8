// palomir-cli's download, upload, find, scan and script commands: their checks and exit codes through
// the real binary on the simulated adapter, and Ctrl+C during a transfer, in process.

#include "../drive/TransferTestSupport.h"
#include "CliProcess.h"

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "cli/CliWorkerRun.h"
#include "drive/ChangeScanner.h"
#include "drive/ChunkedTransfer.h"
#include "drive/FindWorker.h"
#include "platform/StatusCodes.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Starts a new process each call, so nothing but files carries over from one call to the next.
// Tests that write in one run and read back in another must therefore pass the same folder through
// Simulate().
SRun RunCli(const QStringList& args)
{
    return RunProcess(QStringLiteral(PALOMIR_CLI), args, CliEnvironment());
}

// Takes absolute drive addresses, not offsets into the ROM: Rom(0x80000, 0x100) is what a download
// of 0x80000 to 0x800FF must deliver. The bytes come from the simulated adapter's own function, so
// the expectations follow it if the ROM's contents change.
QByteArray Rom(std::uint32_t nAddress, std::uint32_t nCount)
{
    QByteArray out;
    for (std::uint32_t i = 0; i < nCount; ++i)
        out.append(char(CSimAdapter::InitialRomByte(nAddress + i)));
    return out;
}

// Byte i is 0x80 + 3 * i modulo 256: 0x80, 0x83, 0x86 and so on. The first 128 bytes hold no zero,
// since the sum first wraps to 0 at i = 128. In the short patterns used here a zero in the drive
// therefore means padding or a byte that was not written.
QByteArray Pattern(int nSize)
{
    QByteArray bytes(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        bytes[i] = char(0x80 + i * 3);
    return bytes;
}

// The lines find prints for pattern over the ROM at nStart, found the slow and obvious way.
QString RomMatches(std::uint32_t nStart, std::uint32_t nCount, const QList<int>& pattern)
{
    // A negative pattern element is a wildcard and matches any byte, yet the printed line shows
    // the byte really found there.
    const QByteArray rom = Rom(nStart, nCount);
    QString out;
    // The start moves on by one byte even after a match, so overlapping matches are listed too.
    // The bound keeps the whole pattern inside the range: a match that would need bytes past
    // nStart + nCount - 1 does not count.
    for (qsizetype s = 0; s + pattern.size() <= rom.size(); ++s) {
        bool bMatch = true;
        QStringList hex;
        for (qsizetype i = 0; i < pattern.size() && bMatch; ++i) {
            const int nByte = std::uint8_t(rom[s + i]);
            // A mismatch ends the inner loop and leaves hex incomplete, which does no harm because
            // the line is built only while bMatch still holds.
            bMatch = pattern[i] < 0 || pattern[i] == nByte;
            hex << QString::asprintf("%02X", nByte);
        }
        if (bMatch)
            out += QString::asprintf("0x%08X  ", unsigned(nStart + s)) + hex.join(' ') + '\n';
    }
    return out;
}

// The lines scan prints for the ROM's bytes at nStart read as i8 that keep(value) holds for.
QString RomScanLines(std::uint32_t nStart, std::uint32_t nCount, const std::function<bool(int)>& keep)
{
    const QByteArray rom = Rom(nStart, nCount);
    QString out;
    for (qsizetype i = 0; i < rom.size(); ++i) {
        // The cast gives the byte its sign: 0xFF becomes -1 and 0x80 becomes -128, so keep() sees
        // -128 to 127. Scan lines have one space after the address, where find's lines have two.
        const int nValue = std::int8_t(rom[i]);
        if (keep(nValue))
            out += QString::asprintf("0x%08X %d\n", unsigned(nStart + i), nValue);
    }
    return out;
}

} // namespace

// Qt Test calls init() before each test and again before each data row, while a _data() function
// runs once, ahead of the init() calls for its rows. The tables therefore cannot use Path(); they
// hold the words IN, OUT and DIR, which the test replaces once its folder exists. Most tests run
// the real binary; the interrupt tests and uploadVerifySeesALostWrite run the worker in this
// process, where a hook can act on a chosen command.
class TestCliTransfers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void download_data();
    void download();
    void downloadFailureKeepsWholeChunks_data();
    void downloadFailureKeepsWholeChunks();
    void downloadOutputCheckedFirst_data();
    void downloadOutputCheckedFirst();
    void downloadDiskFull();
    void upload_data();
    void upload();
    void script_data();
    void script();
    void verify_data();
    void verify();
    void verifyAfterDownload();
    void verifyAll_data();
    void verifyAll();
    void verifyAllPreamble();
    void uploadVerify_data();
    void uploadVerify();
    void uploadVerifySeesALostWrite();
    void labelNames_data();
    void labelNames();
    void badLabelsFile_data();
    void badLabelsFile();
    void interruptStopsAfterTheCommandInHand_data();
    void interruptStopsAfterTheCommandInHand();
    void find_data();
    void find();
    void findInterrupted();
    void scan_data();
    void scan();
    void scanFindsTheLiveCounter();
    void scanInterrupted();

private:
    QString Path(const QString& name) const { return m_pDir->filePath(name); }
    // With a folder the simulated drive's memory lasts from one run to the next, which lets a
    // second process check what the first one wrote.
    QString Simulate() const { return QStringLiteral("--simulate=") + m_pDir->path(); }
    // Replaces an argument only when it is exactly one of the placeholder words; numbers, options
    // and other text pass through unchanged and in order.
    QStringList Expand(const QStringList& args) const;

    // Holds the folder of the current row. Replacing it destroys the previous QTemporaryDir, which
    // deletes that folder with all its files.
    std::unique_ptr<QTemporaryDir> m_pDir;
};

void TestCliTransfers::init()
{
    // A new folder per row means no output file, trace or simulated memory is left over from the
    // row before, so the rows can run in any order or alone.
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

QStringList TestCliTransfers::Expand(const QStringList& args) const
{
    QStringList out;
    for (const QString& a : args)
        out << (a == "IN" ? Path("in.bin") : a == "OUT" ? Path("out.bin") : a == "SCRIPT" ? Path("s.txt") : a);
    return out;
}

void TestCliTransfers::download_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("file");  // empty: no file

    // The end address is inclusive: 0x80000 to 0x800ff is 0x100 bytes. The "+16" of the next row
    // is a length instead, and 0x9FFF0 + 16 ends exactly on 0x9FFFF, the last address of the ROM
    // window.
    QTest::newRow("end address") << QStringList{"download", "0x80000", "0x800ff", "OUT"} << 0 << Rom(0x80000, 0x100);
    QTest::newRow("length") << QStringList{"download", "0x9FFF0", "+16", "OUT"} << 0 << Rom(0x9FFF0, 16);
    // The refusals have their own exit codes: 3 for the start, 4 for the end and 5 for the length.
    // 0x7FFF is one below the first window, which begins at 0x8000.
    QTest::newRow("start outside the windows") << QStringList{"download", "0x7FFF", "+1", "OUT"} << 3 << QByteArray();
    QTest::newRow("end below start") << QStringList{"download", "0x8001", "0x8000", "OUT"} << 4 << QByteArray();
    QTest::newRow("length 0") << QStringList{"download", "0x8000", "+0", "OUT"} << 5 << QByteArray();
    QTest::newRow("missing operand") << QStringList{"download", "0x8000", "OUT"} << 64 << QByteArray();
}

void TestCliTransfers::download()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, file);

    const SRun run = RunCli(QStringList{Simulate(), "--quiet"} + Expand(args));

    QCOMPARE(run.nExit, exitCode);
    // The existence check is needed besides the contents, because an empty file left behind by a
    // refused command would otherwise look the same as no file.
    QCOMPARE(QFile::exists(Path("out.bin")), !file.isEmpty());
    QCOMPARE(ReadFile(Path("out.bin")), file);
}

void TestCliTransfers::downloadFailureKeepsWholeChunks_data()
{
    // 256 bytes in ten chunks of 26 (the last 22): the preamble is OUT 1 and 2, chunk k's
    // read command OUT 2k+1 and its data IN 2k+2.
    QTest::addColumn<QString>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("savedBytes");  // 0: no file
    QTest::addColumn<QString>("failedLine");  // the trace line of the failing transfer

    // A short read arrives with status 0 and half the bytes, 13 of 26, so the download has to
    // compare lengths and cannot rely on the status. To find what is saved, solve 2k + 2 for the
    // faulty transfer: transfer 12 is chunk 5's data, so four whole chunks remain, 4 * 26 = 104
    // bytes.
    QTest::newRow("first chunk's data short") << "short-read@4" << 1 << 0 << "in 26 13 00000000";
    QTest::newRow("second chunk's data short") << "short-read@6" << 1 << 26 << "in 26 13 00000000";
    QTest::newRow("fifth chunk's data short") << "short-read@12" << 1 << 4 * 26 << "in 26 13 00000000";
    QTest::newRow("last chunk's data short") << "short-read@22" << 1 << 9 * 26 << "in 22 11 00000000";
    // Transfer 7 is 2k + 1 for k = 3, the third chunk's command. Transfer 8 in the next row is the
    // same chunk's data, so both leave two chunks, 52 bytes.
    QTest::newRow("third chunk's command fails") << "fail@7" << 1 << 2 * 26 << "out 24 0 e0001000";
    QTest::newRow("a chunk's data times out") << "timeout@8" << 1 << 2 * 26 << "in 26 0 e000100c";
    // Transfer 5 is a command going out, and a short read has nothing to shorten there. The run
    // must then finish as if no fault had been set.
    QTest::newRow("short read on a command: no effect") << "short-read@5" << 0 << 256 << "";
}

// An existing file keeps every byte; FILE.partial holds the chunks that arrived whole and no
// byte the drive did not send, and stderr says so even with --quiet.
void TestCliTransfers::downloadFailureKeepsWholeChunks()
{
    QFETCH(QString, faults);
    QFETCH(int, exitCode);
    QFETCH(int, savedBytes);
    QFETCH(QString, failedLine);
    const QString strTrace = Path("trace.txt");
    // The old file has 512 bytes, twice the download, so truncating it or writing over its start
    // would show in the comparison.
    const QByteArray old = Pattern(0x200);
    QVERIFY(WriteFile(Path("out.bin"), old));

    const SRun run = RunCli({"--simulate", "--quiet", "--sim-faults", faults, "--trace", strTrace, "download", "0x80000",
                             "+256", Path("out.bin")});

    QCOMPARE(run.nExit, exitCode);
    // Nothing is kept when the first chunk fails, so that row expects neither a .partial file nor
    // the note. A successful run must not leave a .partial file either.
    const bool bPartial = exitCode != 0 && savedBytes > 0;
    QCOMPARE(ReadFile(Path("out.bin")), exitCode == 0 ? Rom(0x80000, 256) : old);
    QCOMPARE(QFile::exists(Path("out.bin.partial")), bPartial);
    if (bPartial)
        QCOMPARE(ReadFile(Path("out.bin.partial")), Rom(0x80000, std::uint32_t(savedBytes)));
    const QString strNote = QStringLiteral("kept %1 of 256 bytes in %2.partial").arg(savedBytes).arg(Path("out.bin"));
    // Comparing with bPartial checks both directions: the line must appear when chunks were kept
    // and must be absent otherwise.
    QCOMPARE(run.strErr.split(QLatin1Char('\n')).contains(strNote), bPartial);
    QStringList bulk;
    // The trace may hold other lines as well; those starting with "out " or "in " are the
    // transfers that the fault numbers count.
    for (const QByteArray& line : ReadFile(strTrace).split('\n')) {
        if (line.startsWith("out ") || line.startsWith("in "))
            bulk << QString::fromLatin1(line);
    }
    if (failedLine.isEmpty()) {
        // A complete run is 2 preamble transfers plus a command and a data transfer for each of
        // ten chunks: 2 + 2 * 10 = 22.
        QCOMPARE(bulk.size(), 22);
    } else {
        // The fault struck the transfer it names, and nothing went out after it.
        const int nTransfer = faults.section(QLatin1Char('@'), 1).toInt();
        QCOMPARE(bulk.size(), nTransfer);
        QVERIFY2(bulk.last().startsWith(failedLine), qPrintable(bulk.last()));
    }
}

void TestCliTransfers::downloadOutputCheckedFirst_data()
{
    QTest::addColumn<QString>("output");  // relative to the test folder
    QTest::addColumn<QString>("cause");   // the end of the reason printed after "File error"

    QTest::newRow("a folder") << "." << "Is a directory";
    QTest::newRow("a file in a folder that does not exist") << "missing/out.bin" << "No such file or directory";
    // 300 characters exceed the 255 that Linux file systems usually allow for one name, so
    // creating the file fails although its folder exists and can be written.
    QTest::newRow("a name too long to create") << QString(300, QLatin1Char('n')) << "File name too long";
}

// An output that cannot be written is a file error before the first USB transfer.
void TestCliTransfers::downloadOutputCheckedFirst()
{
    QFETCH(QString, output);
    QFETCH(QString, cause);
    const QString strTrace = Path("trace.txt");

    const SRun run = RunCli({"--simulate", "--trace", strTrace, "download", "0x80000", "+0x20000", Path(output)});

    QCOMPARE(run.nExit, 2);
    QVERIFY2(run.strErr.endsWith("File error: Cannot create " + Path(output) + ": " + cause + "\n"), qPrintable(run.strErr));
    // Without this check a run that wrote no trace at all would pass the loop below, which would
    // have no lines to reject.
    QVERIFY(QFile::exists(strTrace));
    for (const QByteArray& line : ReadFile(strTrace).split('\n'))
        QVERIFY2(!line.startsWith("out ") && !line.startsWith("in "), line.constData());
    // Hidden entries are listed too, so a temporary or .partial file left by the attempt to create
    // the output would fail the test.
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"trace.txt"});
}

// A disk that fills up during the run: 151, exit 2, and the existing file keeps every byte.
void TestCliTransfers::downloadDiskFull()
{
    const QString strFile = Path("out.bin");
    const QByteArray old = Pattern(100);
    QVERIFY(WriteFile(strFile, old));
    QProcess process;
    process.setProcessEnvironment(CliEnvironment());
    // In the child only: files past 1000 bytes fail with EFBIG instead of raising SIGXFSZ.
    process.setChildProcessModifier([] {
        // An ignored signal and a resource limit both survive exec, so setting them between fork
        // and exec makes them apply to the CLI while the test process keeps its own. With the
        // default action SIGXFSZ would kill the child, and there would be no exit code to check.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; the hard limit stays as getrlimit() reported it. 1000
        // lies between the old file's 100 bytes and the 4096 to be downloaded, so the limit is
        // struck while the new data is written.
        limit.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(PALOMIR_CLI), {"--simulate", "--quiet", "download", "0x80000", "+4096", strFile});
    QVERIFY(process.waitForFinished(60000));
    // An end by signal has to be ruled out first, because exitCode() means something only after a
    // normal exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString strErr = QString::fromUtf8(process.readAllStandardError());

    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(strErr.endsWith("File error: Cannot write " + strFile + ": File too large\n"), qPrintable(strErr));
    QCOMPARE(ReadFile(strFile), old);
    // After a failed write no .partial file may remain, unlike after a failed transfer.
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"out.bin"});
}

void TestCliTransfers::upload_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("fileSize");  // -1: no file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("ramAfter");  // the first 0x20 bytes of internal RAM

    const QByteArray zeros(0x20, '\0');
    // With no end or length the file decides the range: 0x20 bytes go to 0x8000 to 0x801F.
    QTest::newRow("file length") << QStringList{"upload", "0x8000", "IN"} << 0x20 << 0 << Pattern(0x20);
    // The range is 0x20 bytes and the file 0x10, so the second half is filled with zeros. In the
    // row after this one the range is the shorter of the two, and only the file's first 4 bytes
    // are sent.
    QTest::newRow("end address pads zeros")
        << QStringList{"upload", "0x8000", "0x801F", "IN"} << 0x10 << 0 << Pattern(0x10) + QByteArray(0x10, '\0');
    QTest::newRow("length shorter than the file")
        << QStringList{"upload", "0x8000", "+4", "IN"} << 0x20 << 0 << Pattern(4) + QByteArray(0x1C, '\0');
    // The ROM window is a valid start for download but not for upload, which exits 3 here. The
    // zeros expected in RAM show that a refused upload wrote nothing there.
    QTest::newRow("ROM start") << QStringList{"upload", "0x80000", "IN"} << 0x20 << 3 << zeros;
    // 0x8001 plus 0x8000 bytes would end at 0x10000, one past the window's last address 0xFFFF.
    // The start is fine and the length is at fault, hence 5 and not 3.
    QTest::newRow("file past the window") << QStringList{"upload", "0x8001", "IN"} << 0x8000 << 5 << zeros;
    // A missing file is the same file error whether its size is needed for the range or the length
    // is given on the command line, so both forms are tried.
    QTest::newRow("missing file, file length") << QStringList{"upload", "0x8000", "IN"} << -1 << 2 << zeros;
    QTest::newRow("missing file, length") << QStringList{"upload", "0x8000", "+4", "IN"} << -1 << 2 << zeros;
}

void TestCliTransfers::upload()
{
    QFETCH(QStringList, args);
    QFETCH(int, fileSize);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, ramAfter);
    // A size of -1 skips the write and leaves IN missing; 0 would create an empty file, which is
    // another case.
    if (fileSize >= 0)
        QVERIFY(WriteFile(Path("in.bin"), Pattern(fileSize)));

    QCOMPARE(RunCli(QStringList{Simulate(), "--quiet"} + Expand(args)).nExit, exitCode);

    // A second run reads back what the first left in the simulated drive.
    QCOMPARE(RunCli({Simulate(), "--quiet", "download", "0x8000", "+0x20", Path("out.bin")}).nExit, 0);
    QCOMPARE(ReadFile(Path("out.bin")), ramAfter);
}

void TestCliTransfers::script_data()
{
    QTest::addColumn<QByteArray>("script");  // empty: no script file
    QTest::addColumn<qint64>("size");        // 0: as written; else the file is extended with zeros to it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("ramAfter");  // the first 4 bytes of internal RAM
    QTest::addColumn<QString>("message");      // a whole line of stderr (DIR: the test's folder); empty: stderr empty

    const QByteArray zeros(4, '\0');
    // A 16-bit value is stored high byte first: 0x3456 puts 0x34 at 0x8002 and 0x56 at 0x8003,
    // while 0x8001 keeps its zero. The expected bytes need an explicit length because they contain
    // a zero, where a plain C string would end.
    QTest::newRow("two writes") << QByteArray("0x8000 0x12\n0x8002 0x3456\n") << qint64(0) << 0
                                << QByteArray("\x12\0\x34\x56", 4) << QString();
    QTest::newRow("comments, blank lines and an empty last line")
        << QByteArray("# patch\n\n0x8000 0x12\n  # the word\n0x8002 0x3456\n\n") << qint64(0) << 0
        << QByteArray("\x12\0\x34\x56", 4) << QString();
    // Checked whole before the first write: a bad line anywhere writes nothing.
    QTest::newRow("third line a bad address") << QByteArray("0x8000 1\n0x8001 2\n0x7FFF 3\n0x8003 4\n") << qint64(0)
                                              << 8 << zeros
                                              << "line 3: Invalid address: Address must lie in 0x8000\u2013" "0xFFFF or 0x400000\u2013" "0x43FFFF";
    QTest::newRow("third line bad data") << QByteArray("0x8000 1\n0x8001 2\n0x8002 0x12345\n") << qint64(0) << 9
                                         << zeros << "line 3: Invalid data: Value 0x12345 is neither 8 nor 16 bits wide";
    QTest::newRow("address alone") << QByteArray("0x8000") << qint64(0) << 9 << zeros
                                   << "line 1: Invalid data: Value is missing after the address";
    QTest::newRow("seventh line refused")
        << QByteArray("0x8000 1\r\n0x8001 2\r\n0x8002 3\r\n0x8003 4\r\n0x8000 5\r\n0x8001 6\r\n0x8002\r\n0x8003 8\r\n")
        << qint64(0) << 9 << zeros << "line 7: Invalid data: Value is missing after the address";
    QTest::newRow("no such file") << QByteArray() << qint64(0) << 2 << zeros
                                  << "File error: Cannot open DIR/s.txt: No such file or directory";
    // A sparse file: refused before it is read.
    QTest::newRow("larger than 64 MiB")
        << QByteArray("0x8000 1\n") << qint64(64 * 1024 * 1024 + 1) << 2 << zeros
        << "note: a script may have at most 64 MiB (67,108,864 bytes); this one has more and was not run";
}

void TestCliTransfers::script()
{
    QFETCH(QByteArray, script);
    QFETCH(qint64, size);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, ramAfter);
    QFETCH(QString, message);
    // The folder's name is known only now, after init(), so the table writes DIR in its place.
    message.replace(QLatin1String("DIR"), m_pDir->path());
    if (!script.isEmpty())
        QVERIFY(WriteFile(Path("s.txt"), script));
    if (size != 0)
        QVERIFY(QFile::resize(Path("s.txt"), size));

    const SRun run = RunCli({Simulate(), "--quiet", "script", Path("s.txt")});
    QCOMPARE(run.nExit, exitCode);
    // A script that succeeds must print nothing at all on stderr under --quiet. A failing one has
    // to contain the expected text as a whole line, with other lines allowed around it.
    if (message.isEmpty())
        QCOMPARE(run.strErr, QString());
    else
        QVERIFY2(run.strErr.split(QLatin1Char('\n')).contains(message), qPrintable(run.strErr));

    // The read back runs after refused scripts too, because the exit code alone would not show
    // whether some lines had already been written.
    QCOMPARE(RunCli({Simulate(), "--quiet", "download", "0x8000", "+4", Path("out.bin")}).nExit, 0);
    QCOMPARE(ReadFile(Path("out.bin")), ramAfter);
}

void TestCliTransfers::verify_data()
{
    QTest::addColumn<QString>("start");
    // An empty file is a case of its own here, so a missing one cannot be marked by empty bytes as
    // in the script table and has the word "missing" instead.
    QTest::addColumn<QByteArray>("file");  // "missing": no file
    QTest::addColumn<QString>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");      // the whole of stdout
    QTest::addColumn<QString>("errLine");  // a line stderr must hold (DIR: the test's folder)

    const QByteArray rom = Rom(0x80000, 0x100);
    // The row relies on the ROM's byte at 0x80010 not being 0x34; if it were, the files would be
    // equal and the row would fail.
    QByteArray oneOff = rom;
    oneOff[0x10] = char(0x34);
    QByteArray manyOff = rom;
    QString strMany;
    for (int i = 0; i < 20; ++i) {
        // Inverting all bits makes each chosen byte differ whatever the ROM holds. The differences
        // sit 8 bytes apart from 0x80000 to 0x80098; plain verify lists the first sixteen, up to
        // 0x80078, but still counts all twenty.
        manyOff[i * 8] = char(~rom[i * 8]);
        if (i < 16)
            strMany += QStringLiteral("0x%1 drive 0x%2 file 0x%3\n")
                           .arg(0x80000 + i * 8, 8, 16, QLatin1Char('0'))
                           .arg(std::uint8_t(rom[i * 8]), 2, 16, QLatin1Char('0'))
                           .arg(std::uint8_t(manyOff[i * 8]), 2, 16, QLatin1Char('0'));
    }
    const QString strOneOff = QStringLiteral("0x00080010 drive 0x%1 file 0x34\n1 byte differs\n")
                                  .arg(std::uint8_t(rom[0x10]), 2, 16, QLatin1Char('0'));

    QTest::newRow("equal") << "0x80000" << rom << "" << 0 << "" << "identical";
    // The message on stderr prints bytes in upper case, while the list on stdout has them in lower
    // case, so the two expectations are formatted separately.
    const auto hexByte = [](char c) { return QString::number(std::uint8_t(c), 16).toUpper().rightJustified(2, QLatin1Char('0')); };
    QTest::newRow("one byte differs") << "0x80000" << oneOff << "" << 10 << strOneOff
                                      << "Verify failed: 0x80010 holds 0x" + hexByte(rom[0x10]) + ", the file 0x34; 1 byte differs";
    QTest::newRow("twenty differ, sixteen listed")
        << "0x80000" << manyOff << "" << 10 << strMany + "20 bytes differ\n"
        << "Verify failed: 0x80000 holds 0x" + hexByte(rom[0]) + ", the file 0x" + hexByte(manyOff[0]) + "; 20 bytes differ";
    // 0x9FFF0 leaves room for 16 bytes up to 0x9FFFF; the seventeenth would lie at 0xA0000,
    // outside the window.
    QTest::newRow("file longer than the window") << "0x9FFF0" << Rom(0x9FFF0, 17) << "" << 5 << ""
                                                 << "Invalid length: Length 0x11 runs past the window's end at 0x9FFFF";
    QTest::newRow("empty file") << "0x80000" << QByteArray() << "" << 5 << "" << "Invalid length: Length must be at least 1";
    QTest::newRow("start outside the windows")
        << "0x7FFF" << rom << "" << 3 << ""
        << "Invalid start address: Start must lie in 0x8000\u2013" "0xFFFF, 0x80000\u2013" "0x9FFFF or 0x400000\u2013" "0x43FFFF";
    QTest::newRow("no file") << "0x80000" << QByteArray("missing") << "" << 2 << ""
                             << "File error: Cannot open DIR/in.bin: No such file or directory";
    // 256 bytes: preamble OUT 1 and 2, chunk k's command 2k+1 and data 2k+2.
    QTest::newRow("read fails in the fifth chunk") << "0x80000" << oneOff << "fail@11" << 1 << ""
                                                   << "Usb error: transfer 11 failed (status 0xE0001000)";
}

void TestCliTransfers::verify()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, file);
    QFETCH(QString, faults);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errLine);
    errLine.replace(QLatin1String("DIR"), m_pDir->path());
    if (file != "missing")
        QVERIFY(WriteFile(Path("in.bin"), file));
    QStringList args{"--simulate"};
    if (!faults.isEmpty())
        args << "--sim-faults" << faults;

    const SRun run = RunCli(args + QStringList{"verify", start, Path("in.bin")});

    QCOMPARE(run.nExit, exitCode);
    // Stdout is compared in full since scripts may parse it; the verdict belongs on stderr, so an
    // equal file leaves stdout empty.
    QCOMPARE(run.strOut, out);
    QVERIFY2(run.strErr.split(QLatin1Char('\n')).contains(errLine), qPrintable(run.strErr));
    // The word may appear nowhere on stderr when the files differ or the comparison did not take
    // place.
    QCOMPARE(run.strErr.contains("identical"), exitCode == 0);
}

void TestCliTransfers::verifyAfterDownload()
{
    const QString strRom = Path("rom.bin");
    // Covers the whole ROM window, 0x20000 bytes, so download and verify must agree on every chunk
    // and on the last address, not just within the 256 bytes of the other rows.
    QCOMPARE(RunCli({"--simulate", "--quiet", "download", "0x80000", "0x9FFFF", strRom}).nExit, 0);

    const SRun run = RunCli({"--simulate", "verify", "0x80000", strRom});

    QCOMPARE(run.nExit, 0);
    QCOMPARE(run.strOut, QString());
}

void TestCliTransfers::verifyAll_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // the whole of stdout

    const QByteArray rom = Rom(0x80000, 0x100);
    const auto hex = [](const QByteArray& bytes) {
        QStringList parts;
        for (const char c : bytes)
            parts << QString::number(std::uint8_t(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        return parts.join(QLatin1Char(' '));
    };
    // Three adjacent bytes, one alone, and a run of 18 whose line is cut after 16 bytes.
    QByteArray file = rom;
    // The runs are 0x10 to 0x12, 0x20 alone and 0x40 to 0x51, which adds up to 3 + 1 + 18 = 22
    // differing bytes. The equal bytes between them keep the runs from merging into one line.
    for (const int i : {0x10, 0x11, 0x12, 0x20})
        file[i] = char(~rom[i]);
    for (int i = 0x40; i < 0x52; ++i)
        file[i] = char(~rom[i]);
    // The +18 line gives the run's full length although it shows 16 bytes; the ellipsis after each
    // side marks the cut.
    const QString strOut = QStringLiteral("0x00080010 +3 drive %1 file %2\n").arg(hex(rom.mid(0x10, 3)), hex(file.mid(0x10, 3)))
                           + QStringLiteral("0x00080020 +1 drive %1 file %2\n").arg(hex(rom.mid(0x20, 1)), hex(file.mid(0x20, 1)))
                           + QStringLiteral("0x00080040 +18 drive %1 \u2026 file %2 \u2026\n")
                                 .arg(hex(rom.mid(0x40, 16)), hex(file.mid(0x40, 16)))
                           + QStringLiteral("22 bytes differ\n");
    QTest::newRow("equal") << rom << 0 << "";
    QTest::newRow("three runs") << file << 10 << strOut;
    // More runs than plain verify lists bytes: every one is printed.
    QByteArray many = rom;
    QString strMany;
    // One byte in four differs, so each difference forms a run of length 1. The last lies at
    // 0x80000 + 39 * 4 = 0x8009C, inside the 0x100 bytes compared.
    for (int i = 0; i < 40; ++i) {
        many[i * 4] = char(~rom[i * 4]);
        strMany += QStringLiteral("0x%1 +1 drive %2 file %3\n")
                       .arg(QString::number(0x80000 + i * 4, 16).toUpper().rightJustified(8, QLatin1Char('0')),
                            hex(rom.mid(i * 4, 1)), hex(many.mid(i * 4, 1)));
    }
    QTest::newRow("forty runs") << many << 10 << strMany + "40 bytes differ\n";
}

void TestCliTransfers::verifyAll()
{
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QVERIFY(WriteFile(Path("in.bin"), file));

    const SRun run = RunCli({"--simulate", "verify", "0x80000", Path("in.bin"), "--all"});

    QCOMPARE(run.nExit, exitCode);
    QCOMPARE(run.strOut, out);
    QCOMPARE(run.strErr.contains("identical"), exitCode == 0);
}

void TestCliTransfers::verifyAllPreamble()
{
    // Internal RAM from a file of the test's own, holding 0x41 where the preamble writes it.
    QByteArray ram(0x8000, '\0');
    for (int i = 0; i < ram.size(); ++i)
        ram[i] = char(i * 5 + 1);
    // Indexes count from 0x8000, so these are addresses 0x82B6 and 0x82BE. Holding 0x41 from the
    // start, they already look as they do after an access.
    ram[0x2B6] = ram[0x2BE] = char(0x41);
    QVERIFY(QDir(m_pDir->path()).mkpath(QStringLiteral("sim")));
    QVERIFY(WriteFile(Path("sim/ram-internal.bin"), ram));
    // The file wants 0x00 at 0x82B6, which no access leaves there, and differs at 0x82C0.
    QByteArray file = ram.mid(0x200, 0x100);
    file[0xB6] = char(0x00);
    file[0xC0] = char(~file[0xC0]);
    QVERIFY(WriteFile(Path("in.bin"), file));

    // The simulator is chosen here by the environment variable and not by --simulate; its folder
    // supplies the RAM's initial contents.
    const SRun run = RunProcess(QStringLiteral(PALOMIR_CLI), {"verify", "0x8200", Path("in.bin"), "--all"},
                                CliEnvironment({{"PALOMIR_SIMULATOR", Path("sim")}}));

    QCOMPARE(run.nExit, 10);
    // One byte differs, not two: the mismatch at 0x82B6 goes into the note and is left out of both
    // the list and the count. RAM holds 0x2C0 * 5 + 1 = 0xDC1, cut to C1, at 0x82C0, so the line
    // reads "drive C1 file 3E".
    QCOMPARE(run.strOut, QStringLiteral("0x000082C0 +1 drive %1 file %2\n1 byte differs\n")
                             .arg(QString::number(std::uint8_t(ram[0x2C0]), 16).toUpper().rightJustified(2, QLatin1Char('0')),
                                  QString::number(std::uint8_t(file[0xC0]), 16).toUpper().rightJustified(2, QLatin1Char('0'))));
    QVERIFY2(run.strErr.split(QLatin1Char('\n'))
                 .contains("note: 0x82B6 holds 0x41 after every access; the file's 0x00 cannot stay there"),
             qPrintable(run.strErr));
}

void TestCliTransfers::uploadVerify_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict");  // the verdict's line on stderr; empty: none
    QTest::addColumn<QStringList>("notes");  // the lines of stderr that begin with "note:"

    const QByteArray small = Pattern(0x20);
    const QStringList none;
    QTest::newRow("file length") << QStringList{"upload", "0x400000", "IN", "--verify"} << small << "" << 0
                                 << "identical" << none;
    QTest::newRow("option first, end address pads zeros")
        << QStringList{"upload", "--verify", "0x400000", "0x40003F", "IN"} << small << "" << 0 << "identical" << none;
    // The upload's own failure is the outcome: no read back, no verdict.
    QTest::newRow("upload fails") << QStringList{"upload", "0x400000", "IN", "--verify"} << small << "fail@20" << 1
                                  << "" << none;
    // 32 bytes: the upload is transfers 1 to 34, the read back's preamble 35 and 36.
    QTest::newRow("read back fails") << QStringList{"upload", "0x400000", "IN", "--verify"} << small << "fail@38" << 1
                                     << "" << none;

    // Random bytes over the whole internal RAM window: the preamble's 0x41 at 0x82B6 and
    // 0x82BE is no difference.
    QByteArray random(0x8000, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. fillRange()
    // counts 32-bit words, hence the size divided by 4.
    QRandomGenerator generator(20);
    generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    // Both bytes are set to values other than 0x41 after the random fill, so that the note's exact
    // text is known in advance.
    random[0x2B6] = char(0x4E);
    random[0x2BE] = char(0x00);
    const QString strPreambleNote =
        "note: 0x82B6 and 0x82BE hold 0x41 after every access; the file's 0x4E and 0x00 cannot stay there";
    QTest::newRow("32 KiB of random bytes at 0x8000")
        << QStringList{"upload", "0x8000", "IN", "--verify"} << random << "" << 0 << "identical"
        << QStringList{strPreambleNote};

    // The range takes the file's first bytes; the verdict says how many it compared.
    const QByteArray kilobyte = Pattern(1024);
    // The verdict's remainder follows from this note: 1,024 - 16 = 1,008 bytes were not sent. The
    // note appears even without --verify, as a shortened upload deserves mention either way.
    const QString strRangeNote = "note: the range holds 16 of the file's 1,024 bytes";
    QTest::newRow("range shorter than the file") << QStringList{"upload", "0x400000", "+16", "IN", "--verify"}
                                                 << kilobyte << "" << 0
                                                 << "identical (16 bytes; the file has 1,008 more)"
                                                 << QStringList{strRangeNote};
    QTest::newRow("range shorter than the file, no verify") << QStringList{"upload", "0x400000", "0x40000F", "IN"}
                                                            << kilobyte << "" << 0 << "" << QStringList{strRangeNote};
    QTest::newRow("range of one byte") << QStringList{"upload", "0x400000", "+1", "IN", "--verify"} << small << ""
                                       << 0 << "identical (1 byte; the file has 31 more)"
                                       << QStringList{"note: the range holds 1 of the file's 32 bytes"};
    // A range that never came to hold the bytes gets no note.
    QTest::newRow("range shorter than the file, upload fails")
        << QStringList{"upload", "0x400000", "+16", "IN", "--verify"} << kilobyte << "fail@10" << 1 << "" << none;
}

void TestCliTransfers::uploadVerify()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QString, faults);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    QFETCH(QStringList, notes);
    QVERIFY(WriteFile(Path("in.bin"), file));
    // --quiet keeps the notes and the verdict.
    QStringList options{"--simulate", "--quiet"};
    if (!faults.isEmpty())
        options << "--sim-faults" << faults;

    const SRun run = RunCli(options + Expand(args));

    QCOMPARE(run.nExit, exitCode);
    QCOMPARE(run.strOut, QString());
    const QStringList lines = run.strErr.split(QLatin1Char('\n'));
    // Filtering by the start of the line and comparing the whole list catches a verdict printed
    // twice as well as one that is missing or worded differently.
    QCOMPARE(lines.filter(QRegularExpression("^identical")), verdict.isEmpty() ? QStringList() : QStringList{verdict});
    QCOMPARE(lines.filter(QRegularExpression("^note:")), notes);
}

// A write the drive did not keep: the read back finds it, names it and exits 10.
void TestCliTransfers::uploadVerifySeesALostWrite()
{
    // Runs the worker in this process, because changing the drive's memory between the upload and
    // its read back needs the hook on the rig.
    SSimRig rig;
    SCliOptions options;
    options.bQuiet = true;
    CCliContext ctx(options, STransportSetup{});
    ctx.Link().Controllers()->Exchange(rig.Current());  // the command runs on the rig's controller
    QVERIFY(WriteFile(Path("in.bin"), Pattern(0x40)));
    // 1001 is the read command, so the hook does nothing while the bytes are written. It clears
    // the byte at 0x400007 when the read back begins; the upload itself has then finished without
    // an error, and only the comparison can notice.
    rig.pTap->SetHook([&](const SSimCommand& c) {
        if (c.nCode == 1001)
            rig.pAdapter->SetDriveBytes(0x400007, {0x00});
    });
    QString strOut;
    // Sends what the worker would print on stdout into a string.
    ctx.Out().setString(&strOut);

    const int nExit = RunDriveWorker(ctx, ECliWorker::Upload, Path("in.bin"), 0x400000, 0x40003F, true);

    QCOMPARE(nExit, 10);
    QCOMPARE(ctx.FirstStatus(), unsigned(STATUS_VERIFY_FAILED));
    // Pattern's byte 7 is 0x80 + 7 * 3 = 0x95, which the file holds and the drive has lost: "drive
    // 0x00 file 0x95".
    QCOMPARE(strOut, QStringLiteral("0x00400007 drive 0x00 file 0x%1\n1 byte differs\n")
                         .arg(std::uint8_t(Pattern(0x40)[7]), 2, 16, QLatin1Char('0')));
}

void TestCliTransfers::interruptStopsAfterTheCommandInHand_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<uint>("queue");  // the controller's queue depth
    const uint nQueued = USB_QUEUE_DEPTH_DEFAULT;
    QTest::newRow("download") << false << "out.bin" << CLI_EXIT_INTERRUPTED << nQueued;
    QTest::newRow("upload") << true << "in.bin" << CLI_EXIT_INTERRUPTED << nQueued;
    // With a queue depth of 1 the upload has one write command under way at a time, so a single
    // command is left to finish after Ctrl+C.
    QTest::newRow("upload one at a time") << true << "in.bin" << CLI_EXIT_INTERRUPTED << 1u;
    // The chunks read cannot be saved: the file error is the worse outcome.
    QTest::newRow("download whose folder goes meanwhile") << false << "going/out.bin" << 2 << nQueued;
}

void TestCliTransfers::interruptStopsAfterTheCommandInHand()
{
    QFETCH(bool, upload);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(uint, queue);
    SSimRig rig(queue);
    SCliOptions options;
    options.bQuiet = true;
    CCliContext ctx(options, STransportSetup{});
    ctx.Link().Controllers()->Exchange(rig.Current());  // the command runs on the rig's controller
    // Both ranges fill a whole window, 0x400000 to 0x43FFFF or 0x80000 to 0x9FFFF, so a good part
    // of the transfer is still to come when the signal arrives.
    const std::uint32_t nStart = upload ? 0x400000 : 0x80000;
    const std::uint32_t nCount = upload ? 0x40000 : 0x20000;
    // A tenth of the range rounded up, which must match how the transfer cuts its chunks: 13,108
    // bytes for the download and 26,215 for the upload. If it did not match, no command would
    // start at nTrigger and no signal would be raised.
    const std::uint32_t nChunk = (nCount + 9) / 10;
    const QString strFolder = QFileInfo(Path(file)).path();
    QVERIFY(QDir().mkpath(strFolder));
    const QByteArray old(100, char(0x33));
    // The upload's source is all 0x5A, so the bytes that reached the drive can be counted
    // afterwards. The download's target starts with old contents that an interrupted run has to
    // keep.
    QVERIFY(WriteFile(Path(file), upload ? QByteArray(int(nCount), char(0x5A)) : old));

    // Ctrl+C arrives as the third chunk's first command goes out.
    const std::uint32_t nTrigger = nStart + 2 * nChunk;
    std::size_t nCommandsBefore = 0;
    rig.pTap->SetHook([&](const SSimCommand& c) {
        if ((c.nCode == 1001 || c.nCode == 1000) && c.nParam[0] == nTrigger) {
            // The count is taken before the triggering command joins the list, so the difference
            // checked below includes that command.
            nCommandsBefore = rig.Commands().size();
            // Holds only for the row that saves into "going"; the other files lie directly in the
            // test's folder, which must survive.
            if (strFolder != m_pDir->path())
                QDir(strFolder).removeRecursively();
            // raise() returns after the handler has run, so the request to stop is in place before
            // this command continues. The worker must have installed its handler by now, or the
            // default action of SIGINT would end the test program.
            std::raise(SIGINT);
        }
    });
    struct sigaction before = {};
    // A null new action changes nothing and only reads the current one, for the comparison at the
    // end.
    sigaction(SIGINT, nullptr, &before);
    const int nExit = RunDriveWorker(ctx, upload ? ECliWorker::Upload : ECliWorker::Download, Path(file), nStart,
                                     nStart + nCount - 1);

    // That command, the upload's window of write commands or the download's queued sequence
    // of two reads it opens, is finished and nothing follows it; a download keeps its whole
    // chunks.
    const std::uint32_t nWindow = upload ? rig.Current()->WriteWindow() : QUEUED_READ_PIECE / ADAPTER_BLOCK_SIZE;
    // Checks the computed window against the value each row is meant to exercise: the full write
    // window with a deep queue, 1 with a queue of one, and 2 reads for a download.
    QCOMPARE(nWindow, upload && queue > 1 ? ADAPTER_WRITE_WINDOW : upload ? 1u : 2u);
    QCOMPARE(nExit, exitCode);
    QCOMPARE(rig.Commands().size() - nCommandsBefore, std::size_t(nWindow));
    if (upload) {
        const auto ram = rig.pAdapter->DriveBytes(nStart, nCount);
        const auto nWritten = std::count(ram.begin(), ram.end(), std::uint8_t(0x5A));
        // Each write command carries one byte, so the drive holds two whole chunks plus one byte
        // for each command in the window. More would mean commands sent after Ctrl+C, fewer that
        // commands under way were dropped.
        QCOMPARE(std::uint32_t(nWritten), 2 * nChunk + nWindow);
        QCOMPARE(ram[2 * nChunk], std::uint8_t(0x5A));
    } else if (exitCode == CLI_EXIT_INTERRUPTED) {
        QCOMPARE(ReadFile(Path(file)), old);
        // The two reads that finished in the third chunk are not saved, since that chunk is not
        // whole. Two chunks remain, 2 * 13,108 = 26,216 bytes.
        QCOMPARE(ReadFile(Path(file) + ".partial"), Rom(nStart, 2 * nChunk));
    } else {
        // The failed save must not create the folder again.
        QVERIFY(!QFileInfo::exists(strFolder));
        QCOMPARE(ctx.FirstStatus(), unsigned(STATUS_FILE_ERROR));
    }
    // The handler is gone again: Ctrl+C outside a transfer keeps its usual meaning.
    struct sigaction after = {};
    sigaction(SIGINT, nullptr, &after);
    QVERIFY(after.sa_handler == before.sa_handler);
}

void TestCliTransfers::labelNames_data()
{
    QTest::addColumn<QStringList>("args");      // after --labels
    QTest::addColumn<QByteArray>("in");         // IN's bytes; empty: none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");        // what stdout or stderr starts with
    QTest::addColumn<QString>("readBack");      // a start to download the expected bytes from; empty: OUT holds them
    QTest::addColumn<QByteArray>("expected");

    const QString strNoOutput;
    QTest::newRow("read") << QStringList{"read", "tick_count", "4"} << QByteArray() << 0 << "00008100   00 00"
                          << "" << QByteArray();
    QTest::newRow("write") << QStringList{"write", "tick_count", "0x5A"} << QByteArray() << 0 << strNoOutput
                           << "0x8100" << QByteArray("\x5A");
    // 16-bit writes go out high byte first, as in a script, so 0x12 lands on the label's address
    // and 0x34 on the next.
    QTest::newRow("write 16 bits") << QStringList{"write", "tick_count", "0x1234", "--16"} << QByteArray() << 0
                                   << strNoOutput << "0x8100" << QByteArray("\x12\x34");
    QTest::newRow("download, length") << QStringList{"download", "rom_hdr", "+0x20", "OUT"} << QByteArray() << 0
                                      << strNoOutput << "" << Rom(0x80000, 0x20);
    // rom_end stands for 0x80020 and the end is inclusive, which gives 0x21 bytes, one more than
    // the length form in the row before.
    QTest::newRow("download, end name") << QStringList{"download", "rom_hdr", "rom_end", "OUT"} << QByteArray() << 0
                                        << strNoOutput << "" << Rom(0x80000, 0x21);
    QTest::newRow("upload, file length") << QStringList{"upload", "buffer", "IN"} << Pattern(0x40) << 0 << strNoOutput
                                         << "0x400000" << Pattern(0x40);
    // buffer_end is 0x40000F, so 16 of the file's 64 bytes are sent. The read back covers all 64
    // to show that the other 48 addresses were left at zero.
    QTest::newRow("upload, end name") << QStringList{"upload", "buffer", "buffer_end", "IN"} << Pattern(0x40) << 0
                                      << strNoOutput << "0x400000" << Pattern(0x10) + QByteArray(0x30, '\0');
    QTest::newRow("verify") << QStringList{"verify", "rom_hdr", "IN"} << Rom(0x80000, 0x40) << 0 << strNoOutput
                            << "" << QByteArray();
    // A match names the label that covers it.
    QTest::newRow("find") << QStringList{"find", "rom_hdr", "rom_end", "07 0E"} << QByteArray() << 0
                          << "0x00080001  07 0E  rom_hdr+0x1\n" << "" << QByteArray();
    // The file holds the ROM from 0x80000 but is compared from rom_end at 0x80020, so the first
    // address already differs.
    QTest::newRow("verify sees a difference") << QStringList{"verify", "rom_end", "IN"} << Rom(0x80000, 0x40) << 10
                                              << "0x00080020 drive" << "" << QByteArray();
    // A name that is no label is refused as any address that is no number, and named.
    QTest::newRow("no such start")
        << QStringList{"read", "tick_cuont", "4"} << QByteArray() << 3
        << "Invalid start address: Start \"tick_cuont\" is not a number" << "" << QByteArray();
    QTest::newRow("no such end") << QStringList{"download", "rom_hdr", "rom_ned", "OUT"} << QByteArray() << 4
                                 << "Invalid end address: End \"rom_ned\" is not a number" << "" << QByteArray();
    QTest::newRow("names are case-sensitive") << QStringList{"write", "Tick_count", "1"} << QByteArray() << 8
                                              << "Invalid address: " << "" << QByteArray();
}

void TestCliTransfers::labelNames()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, in);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, readBack);
    QFETCH(QByteArray, expected);
    // Together the lines cover the forms a label may take: a bare address, one with a type and a
    // trailing comment, one with a length after the plus sign, and a blank line between entries.
    QVERIFY(WriteFile(Path("labels.txt"), "0x8100 tick_count u32le  # ms since power-up\n"
                                          "0x80000+0x20 rom_hdr\n"
                                          "0x80020 rom_end\n"
                                          "\n"
                                          "0x400000+0x40 buffer\n"
                                          "0x40000F buffer_end\n"));
    if (!in.isEmpty())
        QVERIFY(WriteFile(Path("in.bin"), in));

    const SRun run = RunCli(QStringList{Simulate(), "--quiet", "--labels", Path("labels.txt")} + Expand(args));

    QCOMPARE(run.nExit, exitCode);
    // The two streams are joined with stdout first, so a row can name the start of a result or,
    // when stdout is empty, of an error message.
    QVERIFY2((run.strOut + run.strErr).startsWith(output), qPrintable(run.strOut + run.strErr));
    if (!readBack.isEmpty()) {
        // The read back gives the address as a number and loads no labels, so a label resolved to
        // the wrong address cannot hide by being wrong in both runs.
        const QStringList download{Simulate(), "--quiet", "download", readBack, QStringLiteral("+%1").arg(expected.size()),
                                   Path("out.bin")};
        QCOMPARE(RunCli(download).nExit, 0);
    }
    if (!expected.isEmpty())
        QCOMPARE(ReadFile(Path("out.bin")), expected);
}

void TestCliTransfers::badLabelsFile_data()
{
    QTest::addColumn<QByteArray>("labels");  // "missing": no file
    QTest::addColumn<QString>("errLine");    // DIR: the test's folder

    QTest::newRow("bad line") << QByteArray("0x8100 a\n# note\n0x8200 a u16\n")
                              << "File error: DIR/labels.txt line 3: a is a label already (line 1)";
    QTest::newRow("outside the windows") << QByteArray("0x7000 a\n")
                                         << "File error: DIR/labels.txt line 1: a at 0x7000 lies in no memory window "
                                            "(0x8000\u2013" "0xFFFF, 0x80000\u2013" "0x9FFFF or 0x400000\u2013" "0x43FFFF)";
    QTest::newRow("missing") << QByteArray("missing") << "File error: Cannot open DIR/labels.txt: No such file or directory";
}

void TestCliTransfers::badLabelsFile()
{
    QFETCH(QByteArray, labels);
    QFETCH(QString, errLine);
    errLine.replace(QLatin1String("DIR"), m_pDir->path());
    if (labels != "missing")
        QVERIFY(WriteFile(Path("labels.txt"), labels));

    // Refused before anything reaches the drive, even a command that needs no label.
    const SRun run = RunCli({Simulate(), "--labels", Path("labels.txt"), "write", "0x8100", "0x5A"});

    QCOMPARE(run.nExit, 2);
    QVERIFY2(run.strErr.split(QLatin1Char('\n')).contains(errLine), qPrintable(run.strErr));
    QCOMPARE(RunCli({Simulate(), "--quiet", "download", "0x8100", "+1", Path("out.bin")}).nExit, 0);
    // The byte at 0x8100 must still be zero; 0x5A there would mean that the write went out before
    // the labels were checked.
    QCOMPARE(ReadFile(Path("out.bin")), QByteArray(1, '\0'));
}

void TestCliTransfers::find_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");  // a part of stderr

    // The ROM's bytes run ... 38 3F 46 4D ...: "8?FM".
    const QString wild = RomMatches(0x80000, 0x20000, {-1, 0x3F, 0x46, -1});
    const QString pair = RomMatches(0x80000, 0x20000, {0x3F, 0x46});
    // Guards the expectation itself: were RomMatches() to find nothing, the row would ask for an
    // empty result and prove little.
    QVERIFY(wild.count('\n') > 100);
    QTest::newRow("wildcards over the ROM") << QStringList{"0x80000", "0x9FFFF", "?? 3F 46 ??"} << 0 << wild << "";
    // In --text the question mark is an ordinary character, 0x3F, and not a wildcard, so "?F"
    // finds the same places as the bytes 3F 46.
    QTest::newRow("text") << QStringList{"0x80000", "+0x20000", "--text", "?F"} << 0 << pair << "";
    // 16198 is 0x3F46, stored as 3F 46 with the high byte first. The little-endian row needs
    // 0x463F to arrive at the same two bytes, which is why both expect the same lines.
    QTest::newRow("value, high byte first") << QStringList{"0x80000", "0x9FFFF", "--value", "16198", "--type", "u16"}
                                            << 0 << pair << "";
    QTest::newRow("value, little-endian") << QStringList{"0x80000", "0x9FFFF", "--type", "u16le", "--value", "0x463F"}
                                          << 0 << pair << "";
    // A lone wildcard matches at each of the 16 addresses, so the list shows whether the search
    // reaches 0x9FFFF, the last byte of the window.
    QTest::newRow("the last bytes") << QStringList{"0x9FFF0", "+16", "??"} << 0 << RomMatches(0x9FFF0, 16, {-1}) << "";
    QTest::newRow("not there") << QStringList{"0x80000", "+0x1000", "DE AD BE EF"} << CLI_EXIT_NOT_FOUND << ""
                               << "Not found in 0x80000\u20130x80FFF";
    QTest::newRow("bad hex") << QStringList{"0x80000", "+16", "12 A?G"} << CLI_EXIT_USAGE << "" << "'A?G' is not a hex byte";
    QTest::newRow("value too large") << QStringList{"0x80000", "+16", "--value", "300", "--type", "u8"} << CLI_EXIT_USAGE
                                     << "" << "300 does not fit u8 (0 to 255)";
    QTest::newRow("UTF-16 without text") << QStringList{"0x80000", "+16", "00", "--utf16"} << CLI_EXIT_USAGE << "" << "--utf16";
    QTest::newRow("start outside the windows") << QStringList{"0x7FFF", "+1", "00"} << 3 << "" << "Invalid start address";
    // The start 0x9FFFF is valid, but the second byte would lie at 0xA0000, so the length is
    // refused and not the start.
    QTest::newRow("runs past the window") << QStringList{"0x9FFFF", "+2", "00"} << 5 << "" << "Invalid length";
}

void TestCliTransfers::find()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const SRun run = RunCli(QStringList{Simulate(), "find"} + args);

    QCOMPARE(run.nExit, exitCode);
    QCOMPARE(run.strOut, out);
    // Only a part of stderr is compared because --quiet is not given and other messages may stand
    // around it.
    QVERIFY2(run.strErr.contains(err), qPrintable(run.strErr));
}

void TestCliTransfers::findInterrupted()
{
    SSimRig rig;
    SCliOptions options;
    options.bQuiet = true;
    CCliContext ctx(options, STransportSetup{});
    ctx.Link().Controllers()->Exchange(rig.Current());
    // Ctrl+C as the third tenth's first read goes out: that read and the second of its
    // queued sequence are searched, none follows.
    const std::uint32_t nChunk = 0x20000 / 10 + 1;
    std::size_t nCommandsBefore = 0;
    rig.pTap->SetHook([&](const SSimCommand& c) {
        if (c.nCode == 1001 && c.nParam[0] == 0x80000 + 2 * nChunk) {
            nCommandsBefore = rig.Commands().size();
            std::raise(SIGINT);
        }
    });
    SFindJob job;
    // The second list is the mask; 0xFF compares all bits of the byte beside it.
    job.pattern = SFindPattern{{0x3F, 0x46}, {0xFF, 0xFF}};
    job.ranges = {SFindRange{0x80000, 0x9FFFF}};
    job.direction = EFindDirection::All;
    job.pReport = std::make_shared<SFindReport>();
    // The job is moved into the worker below, so the test keeps its own shared pointer to read the
    // report afterwards.
    const auto pReport = job.pReport;

    QCOMPARE(RunFindWorker(ctx, std::move(job), 0x20000), CLI_EXIT_INTERRUPTED);
    QCOMPARE(rig.Commands().size() - nCommandsBefore, std::size_t(2));
    // The search counts what it has read of the third chunk, two whole chunks plus one queued
    // piece, where a download throws away the broken chunk.
    QCOMPARE(pReport->nSearched, std::uint64_t(2 * nChunk + QUEUED_READ_PIECE));
    QVERIFY(!pReport->bComplete);
}

void TestCliTransfers::scan_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");  // a part of stderr

    // Read as a signed value, because the row below scans as i8 and its "=V" step has to name the
    // number that scan would see.
    const int nFirst = std::int8_t(Rom(0x80000, 1)[0]);
    QTest::newRow("signed values in a range")
        << QStringList{"0x80000", "+0x100", "i8", "-128..-1"} << 0 << RomScanLines(0x80000, 0x100, [](int v) { return v < 0; })
        << "Scan pass 1 of 0x80000\u20130x800FF";
    // The ROM does not change, so the second pass must keep exactly what the first one found. An
    // interval of 0 removes the wait between passes.
    QTest::newRow("=V, then unchanged")
        << QStringList{"0x80000", "+0x100", "i8", QStringLiteral("=%1").arg(nFirst), "unchanged", "--interval", "0"} << 0
        << RomScanLines(0x80000, 0x100, [&](int v) { return v == nFirst; }) << "Scan pass 2 of";
    // The option stands between two steps, which checks that "changed" is still taken as the
    // second step. Stable ROM leaves no candidates, so the outcome is "not found" and not an
    // error.
    QTest::newRow("nothing changes in ROM") << QStringList{"0x80000", "+0x100", "u8", "any", "--interval", "0", "changed"}
                                            << CLI_EXIT_NOT_FOUND << "" << "Scan pass 2 of 0x80000\u20130x800FF: 0 candidates";
    QTest::newRow("bad step") << QStringList{"0x8000", "+16", "u8", "any", "bogus"} << CLI_EXIT_USAGE << ""
                              << "'bogus' is no scan step";
    QTest::newRow("a comparison cannot start") << QStringList{"0x8000", "+16", "u8", "inc"} << CLI_EXIT_USAGE << ""
                                               << "'inc' cannot start a scan";
    // 256 is one more than a u8 can hold, so no step of that size could occur and the scan is
    // refused before it reads.
    QTest::newRow("N too large") << QStringList{"0x8000", "+16", "u8", "any", "inc:256"} << CLI_EXIT_USAGE << ""
                                 << "'inc:256': 256 does not fit u8 (0 to 255)";
    QTest::newRow("no type") << QStringList{"0x8000", "+16", "u64", "any"} << CLI_EXIT_USAGE << "" << "'u64' is no TYPE";
    QTest::newRow("bad interval") << QStringList{"0x8000", "+16", "u8", "any", "--interval", "soon"} << CLI_EXIT_USAGE
                                  << "" << "'--interval soon'";
    QTest::newRow("start outside the windows") << QStringList{"0x7FFF", "+2", "u8", "any"} << 3 << ""
                                               << "Invalid start address";
}

void TestCliTransfers::scan()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const SRun run = RunCli(QStringList{Simulate(), "scan"} + args);

    QCOMPARE(run.nExit, exitCode);
    QCOMPARE(run.strOut, out);
    QVERIFY2(run.strErr.contains(err), qPrintable(run.strErr));
}

void TestCliTransfers::scanFindsTheLiveCounter()
{
    // The running drive counts milliseconds at 0x8100; a few bytes after it change now and
    // then. Half a second apart, twice up leaves the counter among very few.
    const SRun run = RunProcess(QStringLiteral(PALOMIR_CLI),
                                {Simulate(), "--quiet", "scan", "0x8000", "0xFFFF", "u32le", "any", "inc", "inc", "--aligned"},
                                CliEnvironment({{"PALOMIR_SIM_LIVE", "1"}}));
    QCOMPARE(run.nExit, 0);
    const QStringList lines = run.strOut.split('\n', Qt::SkipEmptyParts);
    // A few other addresses may happen to rise twice as well, so up to four lines are accepted,
    // with the counter's address as the lowest and therefore first.
    QVERIFY2(!lines.isEmpty() && lines.size() <= 4, qPrintable(run.strOut));
    QVERIFY2(lines.first().startsWith("0x00008100 "), qPrintable(run.strOut));
    // Three passes 500 ms apart: the counter read last is past a second.
    QVERIFY2(lines.first().mid(11).toLongLong() >= 1000, qPrintable(lines.first()));
}

void TestCliTransfers::scanInterrupted()
{
    // Ctrl+C as the second pass's third tenth is read: that pass counts for nothing, the
    // candidates are the first pass's, and the wait for a third pass never starts.
    SSimRig rig;
    SCliOptions options;
    options.bQuiet = true;
    CCliContext ctx(options, STransportSetup{});
    ctx.Link().Controllers()->Exchange(rig.Current());
    // 0x100 bytes in tenths, rounded up: 25 + 1 = 26, so the third chunk starts at 0x80000 + 52 =
    // 0x80034.
    const std::uint32_t nChunk = 0x100 / 10 + 1;
    int nPass = 0;
    rig.pTap->SetHook([&](const SSimCommand& c) {
        // A read at the range's first address marks the start of a pass. Counting here tells the
        // second pass from the first, which reads the same addresses and must run to its end.
        if (c.nCode == 1001 && c.nParam[0] == 0x80000)
            ++nPass;
        if (c.nCode == 1001 && c.nParam[0] == 0x80000 + 2 * nChunk && nPass == 2)
            std::raise(SIGINT);
    });
    const SValueType type = *ParseValueType("u8");
    const auto pScanner = std::make_shared<CChangeScanner>(SScanSetup{0x80000, 0x800FF, type, false});
    // Three steps are given although the second is interrupted, so that a scanner which carried on
    // would show a third pass in nPass.
    const std::vector<SScanStep> steps{*ParseScanStep("any", type, true), *ParseScanStep("unchanged", type, false),
                                       *ParseScanStep("unchanged", type, false)};

    QCOMPARE(RunScanPasses(ctx, pScanner, steps, 0), CLI_EXIT_INTERRUPTED);
    QCOMPARE(nPass, 2);
    QCOMPARE(pScanner->PassCount(), 1);
    // "any" on u8 keeps all 256 addresses, and the broken second pass may not have removed a
    // single one.
    QCOMPARE(pScanner->CandidateCount(), std::uint64_t(0x100));
}

// Builds a main() with a QCoreApplication, so the tests need no display. The .moc file has to be
// included at the end because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestCliTransfers)
#include "tst_CliTransfers.moc"
