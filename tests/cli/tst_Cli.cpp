/*
 * Runs the built command-line program as a separate process and checks what a caller can see of
 * it: exit code, stdout, stderr and the trace of adapter transfers. Many cases use the simulated
 * adapter with the test's temporary folder as its state, so two runs in one test share memory
 * through that folder. Data-driven tests take rows from their _data slot, pass them to RunCli as
 * arguments or environment variables, and compare the SRun that comes back, often together with
 * the lines TraceLines picks from the trace. The cases on the real back end pass only where no
 * adapter is plugged in.
 */
#include "drive/HexLineFormat.h"
#include "sim/SimAdapter.h"
#include "CliProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Some tests compare this with the whole of stderr, so one extra line or a changed word fails
// them. With --quiet the program leaves it out.
const QString kSimulatedNote = QStringLiteral("palomir-cli: simulated adapter\n");

// The built binary, with the simulator and trace variables of the caller's environment
// removed unless the test sets them.
SRun RunCli(const QStringList& args, const QMap<QString, QString>& env = {}, const QString& strWorkDir = {})
{
    // PALOMIR_CLI must expand to a string literal, the path of the program, because QStringLiteral
    // accepts nothing else.
    return RunProcess(QStringLiteral(PALOMIR_CLI), args, CliEnvironment(env), strWorkDir);
}

// Builds the expected text from the simulator's own ROM contents and the line formatter, so no
// bytes are spelled out in the tests. Pass the start of a printed line: a read at 0x80007 prints
// the line of 0x80000, which RomLine(0x80007) would not match.
QString RomLine(std::uint32_t nAddress)
{
    std::uint8_t bytes[HEX_LINE_BYTES];
    for (int i = 0; i < HEX_LINE_BYTES; ++i)
        bytes[i] = CSimAdapter::InitialRomByte(nAddress + static_cast<std::uint32_t>(i));
    return FormatLine(nAddress, bytes);
}

// Keeps the trace lines that begin with the prefix, in file order, so a test can compare the exact
// sequence of transfers. A file that cannot be opened gives the same empty list as a trace with no
// matching line.
QStringList TraceLines(const QString& strPath, const QString& strPrefix)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(strPrefix.toLatin1()))
            lines << QString::fromLatin1(line);
    }
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs a test with its rows by name, so
// a slot and its _data partner must be renamed together, or QFETCH finds no data.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readPrintsWholeLines_data();
    void readPrintsWholeLines();
    void failuresExitWithTheirCode_data();
    void failuresExitWithTheirCode();
    void writeThenReadAcrossRuns_data();
    void writeThenReadAcrossRuns();
    void readTraceShowsPreambleAndOneRead();
    void noAdapterIsAUsbError();
    void simulatorFromEnvironment();
    void simulatedRunSaysSo_data();
    void simulatedRunSaysSo();
    void simulatedFaults_data();
    void simulatedFaults();
    void unusableSimulatorFolderIsAFileError();
    void unopenableTraceIsAFileError_data();
    void unopenableTraceIsAFileError();
    void refusedMemoryFileIsAFileError_data();
    void refusedMemoryFileIsAFileError();
    void devicesMarksTheAdapter();
    void helpListsCommandsAndCodes();

private:
    // Holds the simulator's state and the traces of one row. Replacing the pointer destroys the
    // old QTemporaryDir, which deletes its folder, so nothing carries over to the next row.
    std::unique_ptr<QTemporaryDir> m_pDir;
    // Reads m_pDir when called, so it is valid only once init() has run.
    QString Simulate() const { return QStringLiteral("--simulate=") + m_pDir->path(); }
};

// Qt Test calls this before each test function and again before each data row. If the check fails,
// the test function is not run.
void TestCli::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

void TestCli::readPrintsWholeLines_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("length");
    // Qt Test requires a streamed value to have its column's type, hence the u suffix on the
    // addresses in the rows.
    QTest::addColumn<uint>("firstLine");
    QTest::addColumn<int>("lines");

    QTest::newRow("four aligned lines") << "0x80000" << "64" << 0x80000u << 4;
    QTest::newRow("one byte") << "0x80007" << "1" << 0x80000u << 1;
    // The 20 bytes end at 0x80018, so they touch the lines of 0x80000 and 0x80010. Both are
    // expected in full, with the bytes before and after the requested range.
    QTest::newRow("unaligned across lines") << "0x80005" << "20" << 0x80000u << 2;
    QTest::newRow("last byte of ROM") << "0x9FFFF" << "1" << 0x9FFF0u << 1;
    // One byte more than a block of 4096: 256 full lines, then the line of 0x9F000 that holds the
    // last byte.
    QTest::newRow("past one block") << "0x9E000" << "4097" << 0x9E000u << 257;
}

void TestCli::readPrintsWholeLines()
{
    QFETCH(QString, address);
    QFETCH(QString, length);
    QFETCH(uint, firstLine);
    QFETCH(int, lines);
    const SRun run = RunCli({Simulate(), QStringLiteral("read"), address, length});
    // QCOMPARE leaves the function at the first mismatch. With stderr compared before the exit
    // code, a failing run shows the program's own message.
    QCOMPARE(run.strErr, kSimulatedNote);
    QCOMPARE(run.nExit, 0);
    QStringList expected;
    // A printed line holds 16 bytes, so the expected addresses advance by 16 from firstLine.
    for (int i = 0; i < lines; ++i)
        expected << RomLine(firstLine + 16u * static_cast<uint>(i));
    QCOMPARE(run.strOut, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TestCli::failuresExitWithTheirCode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");  // first line of stderr: the status, then why

    QTest::newRow("write to ROM") << QStringList{"write", "0x80000", "1"} << 8 << "Invalid address: Address must lie in 0x8000\u2013" "0xFFFF or 0x400000\u2013" "0x43FFFF";
    // Both operands are bad, and code 8 rather than 9 shows that the address is judged first.
    QTest::newRow("write address and data bad") << QStringList{"write", "", ""} << 8 << "Invalid address: Address is empty";
    QTest::newRow("write data without prefix") << QStringList{"write", "0x8000", "FF"} << 9 << "Invalid data: Value \"FF\" is not a number: 0x and hex digits, or decimal digits";
    QTest::newRow("write 8 bits too wide") << QStringList{"write", "0x8000", "0x1234"} << 9 << "Invalid data: Value 0x1234 does not fit in 8 bits (0x0\u2013" "0xFF)";
    QTest::newRow("write 16 bits too wide") << QStringList{"write", "0x8000", "0x12345", "--16"} << 9 << "Invalid data: Value 0x12345 does not fit in 16 bits (0x0\u2013" "0xFFFF)";
    // 0xFFFF is a valid address for one byte, but the second would fall on 0x10000. This counts as
    // an address error, so the code is 8.
    QTest::newRow("write 16 bits at internal RAM's end") << QStringList{"write", "0xFFFF", "1", "--16"} << 8
                                                         << "Invalid address: A 16-bit write at 0xFFFF runs past the window's end";
    QTest::newRow("write 16 bits at external RAM's end") << QStringList{"write", "0x43FFFF", "0x1234", "--16"} << 8
                                                         << "Invalid address: A 16-bit write at 0x43FFFF runs past the window's end";
    QTest::newRow("read start outside windows") << QStringList{"read", "0x7FFF", "1"} << 3 << "Invalid start address: Start must lie in 0x8000\u2013" "0xFFFF, 0x80000\u2013" "0x9FFFF or 0x400000\u2013" "0x43FFFF";
    QTest::newRow("read start does not parse") << QStringList{"read", "8000h", "1"} << 3 << "Invalid start address: Start \"8000h\" is not a number: 0x and hex digits, or decimal digits";
    QTest::newRow("read length 0") << QStringList{"read", "0x8000", "0"} << 5 << "Invalid length: Length must be at least 1";
    // The start is valid and only the second byte lies outside, so the length is blamed: code 5,
    // not 3.
    QTest::newRow("read past the window") << QStringList{"read", "0xFFFF", "2"} << 5 << "Invalid length: Length 0x2 runs past the window's end at 0xFFFF";
    // An empty message marks a command line that cannot be parsed: exit 64 with the usage text,
    // instead of a status line.
    QTest::newRow("read missing length") << QStringList{"read", "0x8000"} << 64 << "";
    QTest::newRow("write extra operand") << QStringList{"write", "0x8000", "1", "2"} << 64 << "";
    QTest::newRow("write unknown option") << QStringList{"write", "0x8000", "1", "--32"} << 64 << "";
    QTest::newRow("unknown command") << QStringList{"erase"} << 64 << "";
    QTest::newRow("no command") << QStringList{} << 64 << "";
}

void TestCli::failuresExitWithTheirCode()
{
    QFETCH(QStringList, args);
    QFETCH(int, exit);
    QFETCH(QString, message);
    const QString strTrace = m_pDir->filePath(QStringLiteral("trace.txt"));
    // Without --quiet the simulator's note would be the first line of stderr, where the message is
    // looked for.
    const SRun run = RunCli(QStringList{Simulate(), QStringLiteral("--quiet"), QStringLiteral("--trace"), strTrace} + args);
    QCOMPARE(run.nExit, exit);
    QCOMPARE(run.strOut, QString());
    if (!message.isEmpty())
        QCOMPARE(run.strErr.section(QLatin1Char('\n'), 0, 0), message);
    else
        QVERIFY(run.strErr.contains(QLatin1String("usage:")));
    // A refused command never reaches the adapter.
    QVERIFY(TraceLines(strTrace, QStringLiteral("out")).isEmpty());
}

// In the expected hex, numbers have their low byte first. In the first row, 00800000 is address
// 0x8000, 12340000 carries the data and the following 02000000 is the byte count, which is 1 in
// the 8-bit rows.
void TestCli::writeThenReadAcrossRuns_data()
{
    QTest::addColumn<QStringList>("write");
    QTest::addColumn<QString>("wire");      // the command block on the wire
    QTest::addColumn<QString>("readBack");  // the line read back, up to the second byte; empty: none

    // 16 bits go out with their bytes exchanged; the adapter stores low byte first, so the
    // drive holds the data's high byte first.
    QTest::newRow("16 bits") << QStringList{"write", "0x8000", "0x1234", "--16"}
                             << "21436587e803000000800000123400000200000000000000" << "00008000   12 34";
    QTest::newRow("16 bits, small value") << QStringList{"write", "0x8000", "0x12", "--16"}
                                          << "21436587e803000000800000001200000200000000000000"
                                          << "00008000   00 12";
    // The highest address where two bytes still fit: they land on 0xFFFE and 0xFFFF. The read back
    // is fixed at 0x8000 and would not show them, so only the wire is checked.
    QTest::newRow("16 bits ending on the window's end") << QStringList{"write", "0xFFFE", "0x1234", "--16"}
                                                        << "21436587e8030000feff0000123400000200000000000000" << "";
    // The 00 after FF shows that the neighbouring byte was left alone.
    QTest::newRow("8 bits") << QStringList{"write", "0x8000", "0xFF"}
                            << "21436587e803000000800000ff0000000100000000000000"
                            << "00008000   FF 00";
    // 32768 is 0x8000 and 12 is 0x0C, so the wire must look as it would for hex operands.
    QTest::newRow("decimal data") << QStringList{"write", "32768", "12"}
                                  << "21436587e8030000008000000c0000000100000000000000"
                                  << "00008000   0C 00";
}

void TestCli::writeThenReadAcrossRuns()
{
    QFETCH(QStringList, write);
    QFETCH(QString, wire);
    QFETCH(QString, readBack);
    const QString strTrace = m_pDir->filePath(QStringLiteral("trace.txt"));
    const SRun written = RunCli(QStringList{Simulate(), QStringLiteral("--trace"), strTrace} + write);
    QCOMPARE(written.strErr, kSimulatedNote);
    QCOMPARE(written.nExit, 0);
    // No access preamble: the write alone.
    QCOMPARE(TraceLines(strTrace, QStringLiteral("out")), QStringList{QStringLiteral("out 24 24 00000000 ") + wire});

    if (readBack.isEmpty())
        return;
    // A second process sees the value only if the first one saved it in the shared folder. Only
    // the start of the line is compared, as far as readBack goes.
    const SRun read = RunCli({Simulate(), QStringLiteral("read"), QStringLiteral("0x8000"), QStringLiteral("2")});
    QCOMPARE(read.nExit, 0);
    QCOMPARE(read.strOut.left(readBack.size()), readBack);
}

// The first two commands are one-byte writes of 0x41, to 0x82BE and 0x82B6. The third, with e903
// where writes have e803, reads 0x40 bytes at 0x80000. Comparing whole lists proves that the 64
// bytes take one command and one IN transfer, not one per printed line.
void TestCli::readTraceShowsPreambleAndOneRead()
{
    const QString strTrace = m_pDir->filePath(QStringLiteral("trace.txt"));
    const SRun run = RunCli({Simulate(), QStringLiteral("--trace"), strTrace, QStringLiteral("read"),
                             QStringLiteral("0x80000"), QStringLiteral("64")});
    QCOMPARE(run.nExit, 0);
    QCOMPARE(TraceLines(strTrace, QStringLiteral("out")),
             (QStringList{"out 24 24 00000000 21436587e8030000be820000410000000100000000000000",
                          "out 24 24 00000000 21436587e8030000b6820000410000000100000000000000",
                          "out 24 24 00000000 21436587e903000000000800400000000000000000000000"}));
    QCOMPARE(TraceLines(strTrace, QStringLiteral("in")), QStringList{"in 64 64 00000000"});
}

// The error must appear although --quiet is given: that option drops the simulator's note, not
// failures.
void TestCli::noAdapterIsAUsbError()
{
    // The real back end; this machine has no adapter.
    const SRun run = RunCli({QStringLiteral("--quiet"), QStringLiteral("write"), QStringLiteral("0x8000"),
                             QStringLiteral("1")});
    QCOMPARE(run.nExit, 1);
    QCOMPARE(run.strErr, QStringLiteral("Usb error: no adapter found\n"));
    QCOMPARE(run.strOut, QString());
}

// Sets both variables and gives no options, so the trace and the folder can only come from the
// environment. The saved RAM file shows that the value was taken as a folder.
void TestCli::simulatorFromEnvironment()
{
    const QString strTrace = m_pDir->filePath(QStringLiteral("trace.txt"));
    const SRun run = RunCli({QStringLiteral("read"), QStringLiteral("0x80000"), QStringLiteral("16")},
                            {{QStringLiteral("PALOMIR_SIMULATOR"), m_pDir->path()},
                             {QStringLiteral("PALOMIR_TRACE"), strTrace}});
    QCOMPARE(run.nExit, 0);
    QCOMPARE(run.strOut, RomLine(0x80000) + QLatin1Char('\n'));
    QCOMPARE(TraceLines(strTrace, QStringLiteral("in")).size(), 1);
    QVERIFY(QFile::exists(m_pDir->filePath(QStringLiteral("ram-internal.bin"))));
}

void TestCli::simulatedRunSaysSo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("simulator");  // PALOMIR_SIMULATOR; "-": unset, "DIR": the test's folder
    QTest::addColumn<bool>("note");
    QTest::addColumn<int>("exit");

    const QStringList read{"read", "0x80000", "16"};
    QTest::newRow("--simulate read") << QStringList{"--simulate"} + read << "-" << true << 0;
    QTest::newRow("--simulate devices") << QStringList{"--simulate", "devices"} << "-" << true << 0;
    QTest::newRow("--simulate write") << QStringList{"--simulate", "write", "0x8000", "1"} << "-" << true << 0;
    QTest::newRow("--simulate, refused address") << QStringList{"--simulate", "write", "0x80000", "1"} << "-" << true << 8;
    QTest::newRow("--quiet") << QStringList{"--simulate", "--quiet"} + read << "-" << false << 0;
    // Words for "on", in mixed case, select the simulator without naming a folder.
    for (const char* psz : {"1", "yes", "TRUE", "On"})
        QTest::addRow("PALOMIR_SIMULATOR=%s", psz) << read << psz << true << 0;
    QTest::newRow("PALOMIR_SIMULATOR=DIR") << read << "DIR" << true << 0;
    // The real adapter, which this machine does not have.
    for (const char* psz : {"0", "no", "False", "OFF", ""})
        QTest::addRow("PALOMIR_SIMULATOR=%s", psz) << read << psz << false << 1;
    QTest::newRow("unset") << read << "-" << false << 1;
    QTest::newRow("devices, no adapter") << QStringList{"devices"} << "-" << false << 1;
}

// Simulated memory is never taken for a real board's: one line on stderr says so, first.
void TestCli::simulatedRunSaysSo()
{
    QFETCH(QStringList, args);
    QFETCH(QString, simulator);
    QFETCH(bool, note);
    QFETCH(int, exit);
    QMap<QString, QString> env;
    // The folder "state" does not exist yet, and the run must still succeed. It lies beside
    // "work", so its files do not disturb the check that "work" stays empty.
    if (simulator == QLatin1String("DIR"))
        env.insert(QStringLiteral("PALOMIR_SIMULATOR"), m_pDir->filePath(QStringLiteral("state")));
    else if (simulator != QLatin1String("-"))
        env.insert(QStringLiteral("PALOMIR_SIMULATOR"), simulator);
    // A fresh working folder: a value such as "no" wrongly used as a relative path would leave an
    // entry here.
    const QString strWork = m_pDir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(strWork));

    const SRun run = RunCli(args, env, strWork);
    QCOMPARE(run.nExit, exit);
    QCOMPARE(run.strErr.startsWith(kSimulatedNote), note);
    // startsWith alone would accept a repeated note; the count demands exactly one, or none.
    QCOMPARE(run.strErr.count(QLatin1String("simulated adapter")), note ? 1 : 0);
    // A setting that means the real adapter never becomes a folder of that name.
    QCOMPARE(QDir(strWork).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// N in KIND@N counts transfers in both directions. A 16-byte read uses 1 to 4, with its data at 4.
// With 4097 bytes the second block's data is transfer 6, and with 8200 bytes (two blocks and 8
// more) the third block's is 8.
void TestCli::simulatedFaults_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("variable");  // PALOMIR_SIM_FAULTS; "-": unset
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");  // a piece of stderr

    // The read: preamble writes OUT 1 and 2, then per block of 4096 a command OUT and its data IN.
    const QStringList sim{"--simulate"};
    QTest::newRow("short first block") << sim + QStringList{"--sim-faults", "short-read@4"} << "-" << "16" << 1
                                       << "Usb error";
    QTest::newRow("short second block") << sim + QStringList{"--sim-faults=short-read@6"} << "-" << "4097" << 1
                                        << "Usb error";
    QTest::newRow("short third block") << sim + QStringList{"--sim-faults=short-read@8"} << "-" << "8200" << 1
                                       << "Usb error";
    QTest::newRow("preamble fails") << sim + QStringList{"--sim-faults=fail@1"} << "-" << "16" << 1 << "Usb error";
    QTest::newRow("unplugged") << sim + QStringList{"--sim-faults=unplug@3"} << "-" << "16" << 1 << "Usb error";
    // Transfer 3 is the read command going out. A short read has no effect there, so the run
    // succeeds.
    QTest::newRow("short read on an OUT transfer") << sim + QStringList{"--sim-faults=short-read@3"} << "-" << "16" << 0
                                                   << "";
    QTest::newRow("from the variable") << sim << "short-read@4" << "16" << 1 << "Usb error";
    // The read makes four transfers, so fail@99 is never reached. Success proves that the option
    // replaced the variable, whose short-read@4 would have failed the run.
    QTest::newRow("the option wins") << sim + QStringList{"--sim-faults=fail@99"} << "short-read@4" << "16" << 0 << "";
    QTest::newRow("an empty option clears") << sim + QStringList{"--sim-faults="} << "fail@1" << "16" << 0 << "";
    QTest::newRow("malformed option") << sim + QStringList{"--sim-faults=fail@0"} << "-" << "16" << 64
                                      << "--sim-faults: \"fail@0\": N must be";
    // The command is taken for the spec, and refused.
    QTest::newRow("option without spec") << sim + QStringList{"--sim-faults"} << "-" << "16" << 64
                                         << "--sim-faults: \"read\" is not KIND@N";
    QTest::newRow("malformed variable") << sim << "timeout" << "16" << 64 << "PALOMIR_SIM_FAULTS: \"timeout\"";
    QTest::newRow("malformed option wins over good variable")
        << sim + QStringList{"--sim-faults=bad@1"} << "fail@1" << "16" << 64 << "unknown fault \"bad\"";
    QTest::newRow("option without the simulator") << QStringList{"--sim-faults=fail@1"} << "-" << "16" << 64
                                                  << "needs the simulated adapter";
    // The variable has nothing to act on with the real adapter (there is none here).
    QTest::newRow("malformed variable, real adapter") << QStringList{} << "timeout" << "16" << 1 << "Usb error";
}

// A failed read prints nothing: no line shows bytes that did not arrive.
void TestCli::simulatedFaults()
{
    QFETCH(QStringList, options);
    QFETCH(QString, variable);
    QFETCH(QString, length);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QMap<QString, QString> env;
    if (variable != QLatin1String("-"))
        env.insert(QStringLiteral("PALOMIR_SIM_FAULTS"), variable);

    const SRun run = RunCli(options + QStringList{QStringLiteral("read"), QStringLiteral("0x80000"), length}, env);
    QCOMPARE(run.nExit, exit);
    // An empty message is contained in any text, so those rows rest on the exit code and the
    // output.
    QVERIFY2(run.strErr.contains(message), qPrintable(run.strErr));
    // Rounds up to whole lines, so 16 bytes give (16 + 15) / 16 = 1. This holds because the read
    // starts on a line boundary, 0x80000.
    if (exit == 0)
        QCOMPARE(run.strOut.count(QLatin1Char('\n')), (length.toInt() + 15) / 16);
    else
        QCOMPARE(run.strOut, QString());
    if (exit == 64)
        QVERIFY(run.strErr.contains(QLatin1String("usage:")));
}

// A path below a plain file can never become a folder, which makes the simulator's state unusable
// whatever the user's permissions.
void TestCli::unusableSimulatorFolderIsAFileError()
{
    const QString strFile = m_pDir->filePath(QStringLiteral("plain-file"));
    QFile file(strFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const SRun run = RunCli({QStringLiteral("--simulate=") + strFile + QStringLiteral("/sub"), QStringLiteral("read"),
                             QStringLiteral("0x80000"), QStringLiteral("16")});
    // Refused up front: its writes could not be kept.
    QCOMPARE(run.nExit, 2);
    // The simulator's note may come before the status, so only the end of stderr is compared.
    QVERIFY(run.strErr.endsWith(QLatin1String("File error\n")));
    QCOMPARE(run.strOut, QString());
}

void TestCli::unopenableTraceIsAFileError_data()
{
    QTest::addColumn<bool>("fromEnvironment");
    QTest::addColumn<QString>("trace");  // under the test's folder
    QTest::newRow("option, missing folder") << false << "missing/trace.txt";
    QTest::newRow("environment, missing folder") << true << "missing/trace.txt";
    QTest::newRow("option, a folder") << false << "folder";
}

void TestCli::unopenableTraceIsAFileError()
{
    QFETCH(bool, fromEnvironment);
    QFETCH(QString, trace);
    // Made for each row, though only the last one uses it: there the trace path is an existing
    // folder, which cannot be opened as a file.
    QVERIFY(QDir(m_pDir->path()).mkdir(QStringLiteral("folder")));
    const QString strTrace = m_pDir->filePath(trace);
    const QStringList write{QStringLiteral("write"), QStringLiteral("0x8000"), QStringLiteral("0x5A")};
    const SRun run = fromEnvironment
        ? RunCli(QStringList{Simulate()} + write, {{QStringLiteral("PALOMIR_TRACE"), strTrace}})
        : RunCli(QStringList{Simulate(), QStringLiteral("--trace"), strTrace} + write);
    QCOMPARE(run.nExit, 2);
    QVERIFY2(run.strErr.contains(strTrace), qPrintable(run.strErr));
    QVERIFY(run.strErr.endsWith(QLatin1String("File error\n")));

    // Refused before the write went out.
    const SRun read = RunCli({Simulate(), QStringLiteral("read"), QStringLiteral("0x8000"), QStringLiteral("1")});
    QCOMPARE(read.nExit, 0);
    // The 16 characters cover the address and two bytes. 00 where 0x5A would have gone shows that
    // the write was not stored.
    QCOMPARE(read.strOut.left(16), QStringLiteral("00008000   00 00"));
}

void TestCli::refusedMemoryFileIsAFileError_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("link");  // a link to a file of the right size outside the folder
    QTest::addColumn<QString>("why");
    QTest::newRow("rom.bin of 1 MiB") << "rom.bin" << false << "has 1048576 bytes, but the ROM window holds 131072";
    QTest::newRow("ram-internal.bin a link") << "ram-internal.bin" << true << "is a symbolic link";
}

// The command writes to RAM, yet a bad rom.bin must stop it too: the memory files are checked
// before anything runs.
void TestCli::refusedMemoryFileIsAFileError()
{
    QFETCH(QString, file);
    QFETCH(bool, link);
    QFETCH(QString, why);
    const QString strPath = m_pDir->filePath(file);
    // Must outlive the run, since it holds the file that the link points to.
    QTemporaryDir outside;
    const QString strWritten = link ? QDir(outside.path()).filePath(file) : strPath;
    // 0x8000 bytes is the size of the window 0x8000 to 0xFFFF, so the linked file can be refused
    // only for being a link. 0x100000 bytes is eight times the ROM window.
    const QByteArray content(link ? 0x8000 : 0x100000, char(0x11));
    QFile data(strWritten);
    QVERIFY(data.open(QIODevice::WriteOnly));
    QCOMPARE(data.write(content), content.size());
    data.close();
    if (link)
        QVERIFY(QFile::link(strWritten, strPath));

    const SRun run = RunCli({Simulate(), QStringLiteral("write"), QStringLiteral("0x8000"), QStringLiteral("1")});
    QCOMPARE(run.nExit, 2);
    QVERIFY2(run.strErr.contains(QStringLiteral("palomir-cli: %1 %2").arg(QDir::toNativeSeparators(strPath), why)),
             qPrintable(run.strErr));
    QVERIFY(run.strErr.endsWith(QLatin1String("File error\n")));
    // Nothing ran and nothing was saved.
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::System), QStringList{file});
    // With a link, data still names the target outside the folder, so this also proves that
    // nothing was written through the link.
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), content);
}

void TestCli::devicesMarksTheAdapter()
{
    const SRun run = RunCli({Simulate(), QStringLiteral("devices")});
    QCOMPARE(run.nExit, 0);
    const QStringList lines = run.strOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The simulator offers exactly one device, and its line must carry the mark.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].endsWith(QLatin1String("[adapter]")), qPrintable(lines[0]));
}

void TestCli::helpListsCommandsAndCodes()
{
    const SRun run = RunCli({QStringLiteral("--help")});
    QCOMPARE(run.nExit, 0);
    for (const char* psz : {"devices", "read ADDR LEN", "write ADDR VALUE [--16]", "9   Invalid data", "64  "})
        QVERIFY2(run.strOut.contains(QLatin1String(psz)), psz);
    // No check reports 156: its code is kept free, never reused.
    QVERIFY(run.strOut.contains(QLatin1String("\n  7   reserved: never produced")));
    QVERIFY(!run.strOut.contains(QLatin1String("Binary file too long")));
}

// Needs no display, as only a QCoreApplication is created. The moc file has to be included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
