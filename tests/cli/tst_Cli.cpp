#include "drive/HexLineFormat.h"
#include "sim/SimAdapter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct SRun
{
    int nExit = -1;
    QString strOut;
    QString strErr;
};

// The built binary, with the simulator and trace variables of the caller's environment
// removed unless the test sets them.
SRun RunCli(const QStringList& args, const QMap<QString, QString>& env = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PALOMIR_SIMULATOR"));
    environment.remove(QStringLiteral("PALOMIR_TRACE"));
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PALOMIR_CLI), args);
    SRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.nExit = process.exitCode();
    run.strOut = QString::fromUtf8(process.readAllStandardOutput());
    run.strErr = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString RomLine(std::uint32_t nAddress)
{
    std::uint8_t bytes[HEX_LINE_BYTES];
    for (int i = 0; i < HEX_LINE_BYTES; ++i)
        bytes[i] = CSimAdapter::InitialRomByte(nAddress + static_cast<std::uint32_t>(i));
    return FormatLine(nAddress, bytes);
}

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
    void unusableSimulatorFolderIsAFileError();
    void unopenableTraceIsAFileError_data();
    void unopenableTraceIsAFileError();
    void devicesMarksTheAdapter();
    void helpListsCommandsAndCodes();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    QString Simulate() const { return QStringLiteral("--simulate=") + m_pDir->path(); }
};

void TestCli::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

void TestCli::readPrintsWholeLines_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("length");
    QTest::addColumn<uint>("firstLine");
    QTest::addColumn<int>("lines");

    QTest::newRow("four aligned lines") << "0x80000" << "64" << 0x80000u << 4;
    QTest::newRow("one byte") << "0x80007" << "1" << 0x80000u << 1;
    QTest::newRow("unaligned across lines") << "0x80005" << "20" << 0x80000u << 2;
    QTest::newRow("last byte of ROM") << "0x9FFFF" << "1" << 0x9FFF0u << 1;
    QTest::newRow("past one block") << "0x9E000" << "4097" << 0x9E000u << 257;
}

void TestCli::readPrintsWholeLines()
{
    QFETCH(QString, address);
    QFETCH(QString, length);
    QFETCH(uint, firstLine);
    QFETCH(int, lines);
    const SRun run = RunCli({Simulate(), QStringLiteral("read"), address, length});
    QCOMPARE(run.strErr, QString());
    QCOMPARE(run.nExit, 0);
    QStringList expected;
    for (int i = 0; i < lines; ++i)
        expected << RomLine(firstLine + 16u * static_cast<uint>(i));
    QCOMPARE(run.strOut, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TestCli::failuresExitWithTheirCode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");  // first line of stderr

    QTest::newRow("write to ROM") << QStringList{"write", "0x80000", "1"} << 8 << "Invalid address";
    QTest::newRow("write address and data bad") << QStringList{"write", "", ""} << 8 << "Invalid address";
    QTest::newRow("write data without prefix") << QStringList{"write", "0x8000", "FF"} << 9 << "Invalid data";
    QTest::newRow("write 8 bits too wide") << QStringList{"write", "0x8000", "0x1234"} << 9 << "Invalid data";
    QTest::newRow("write 16 bits too wide") << QStringList{"write", "0x8000", "0x12345", "--16"} << 9 << "Invalid data";
    QTest::newRow("write 16 bits at internal RAM's end") << QStringList{"write", "0xFFFF", "1", "--16"} << 8
                                                         << "Invalid address";
    QTest::newRow("write 16 bits at external RAM's end") << QStringList{"write", "0x43FFFF", "0x1234", "--16"} << 8
                                                         << "Invalid address";
    QTest::newRow("read start outside windows") << QStringList{"read", "0x7FFF", "1"} << 3 << "Invalid start address";
    QTest::newRow("read start does not parse") << QStringList{"read", "8000h", "1"} << 3 << "Invalid start address";
    QTest::newRow("read length 0") << QStringList{"read", "0x8000", "0"} << 5 << "Invalid length";
    QTest::newRow("read past the window") << QStringList{"read", "0xFFFF", "2"} << 5 << "Invalid length";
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
    const SRun run = RunCli(QStringList{Simulate(), QStringLiteral("--trace"), strTrace} + args);
    QCOMPARE(run.nExit, exit);
    QCOMPARE(run.strOut, QString());
    if (!message.isEmpty())
        QCOMPARE(run.strErr.section(QLatin1Char('\n'), 0, 0), message);
    else
        QVERIFY(run.strErr.contains(QLatin1String("usage:")));
    // A refused command never reaches the adapter.
    QVERIFY(TraceLines(strTrace, QStringLiteral("out")).isEmpty());
}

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
    QTest::newRow("16 bits ending on the window's end") << QStringList{"write", "0xFFFE", "0x1234", "--16"}
                                                        << "21436587e8030000feff0000123400000200000000000000" << "";
    QTest::newRow("8 bits") << QStringList{"write", "0x8000", "0xFF"}
                            << "21436587e803000000800000ff0000000100000000000000"
                            << "00008000   FF 00";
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
    QCOMPARE(written.strErr, QString());
    QCOMPARE(written.nExit, 0);
    // No access preamble: the write alone.
    QCOMPARE(TraceLines(strTrace, QStringLiteral("out")), QStringList{QStringLiteral("out 24 24 00000000 ") + wire});

    if (readBack.isEmpty())
        return;
    const SRun read = RunCli({Simulate(), QStringLiteral("read"), QStringLiteral("0x8000"), QStringLiteral("2")});
    QCOMPARE(read.nExit, 0);
    QCOMPARE(read.strOut.left(readBack.size()), readBack);
}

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

void TestCli::noAdapterIsAUsbError()
{
    // The real back end; this machine has no adapter.
    const SRun run = RunCli({QStringLiteral("--quiet"), QStringLiteral("write"), QStringLiteral("0x8000"),
                             QStringLiteral("1")});
    QCOMPARE(run.nExit, 1);
    QCOMPARE(run.strErr, QStringLiteral("Usb error\n"));
    QCOMPARE(run.strOut, QString());
}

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
    QCOMPARE(read.strOut.left(16), QStringLiteral("00008000   00 00"));
}

void TestCli::devicesMarksTheAdapter()
{
    const SRun run = RunCli({Simulate(), QStringLiteral("devices")});
    QCOMPARE(run.nExit, 0);
    const QStringList lines = run.strOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].endsWith(QLatin1String("[adapter]")), qPrintable(lines[0]));
}

void TestCli::helpListsCommandsAndCodes()
{
    const SRun run = RunCli({QStringLiteral("--help")});
    QCOMPARE(run.nExit, 0);
    for (const char* psz : {"devices", "read ADDR LEN", "write ADDR VALUE [--16]", "9   Invalid data", "64  "})
        QVERIFY2(run.strOut.contains(QLatin1String(psz)), psz);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
