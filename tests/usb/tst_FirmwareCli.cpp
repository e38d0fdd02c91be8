// palomir-cli's firmware, execute and reset commands, run as a user would, against the
// simulated adapter; the wire is read back from the trace.

#include "FirmwareTestFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

// Builds the start of a trace line for a command block: six 32-bit words, namely the signature
// 0x87654321, the code, the first parameter and three zeros. The shift puts each word's lowest
// byte first, so the signature reads 21436587 in the hex and BlockHex(1, 0x40001C00) goes on with
// 01000000001c0040. The hex covers all 24 bytes, so a stray value in the last three words fails
// the comparison too.
QString BlockHex(quint32 nCode, quint32 nParam1 = 0)
{
    QByteArray block;
    for (quint32 nWord : {0x87654321u, nCode, nParam1, 0u, 0u, 0u}) {
        for (int i = 0; i < 4; ++i)
            block.append(static_cast<char>(nWord >> (8 * i)));
    }
    return QStringLiteral("out 24 24 00000000 ") + QString::fromLatin1(block.toHex());
}

// Stops before the payload, so a data transfer is checked for its size but not for its contents;
// DataPrefix(4096) gives "out 4096 4096 00000000 ".
QString DataPrefix(int nSize)
{
    return QStringLiteral("out %1 %1 00000000 ").arg(nSize);
}

} // namespace

class TestFirmwareCli : public QObject
{
    Q_OBJECT

private slots:
    void run_data();
    void run();
};

// A size of -1 means that no file is written, while 0 writes an empty one. An empty errLine leaves
// stderr unchecked. Empty outLines leave the trace unchecked when the exit code is 0, but a row
// with another exit code must show no OUT transfer at all.
void TestFirmwareCli::run_data()
{
    QTest::addColumn<QStringList>("args");  // FILE stands for the firmware file
    QTest::addColumn<qint64>("nFileSize");
    QTest::addColumn<int>("nExit");
    QTest::addColumn<QStringList>("outLines");  // prefixes of the trace's OUT transfers
    QTest::addColumn<QString>("errLine");        // a line stderr must hold, FILE for the file

    const QStringList none;
    QTest::newRow("flash, short file") << QStringList{"firmware", "flash", "FILE"} << qint64(100) << 0 << none << QString();
    QTest::newRow("flash, too long") << QStringList{"firmware", "flash", "FILE"} << qint64(32769) << 6 << none
                                     << QString("Firmware file too long: FILE holds 32,769 bytes; the adapter's flash takes at most 32,768");
    // The largest file RAM takes: the block carries the size 8192 as its parameter, and the data
    // follows as two transfers of 4096. The next row is one byte longer and must be refused.
    QTest::newRow("ram, whole limit") << QStringList{"firmware", "ram", "FILE"} << qint64(8192) << 0
                                      << QStringList{BlockHex(2, 8192), DataPrefix(4096), DataPrefix(4096)} << QString();
    QTest::newRow("ram, too long") << QStringList{"firmware", "ram", "FILE"} << qint64(8193) << 6 << none
                                   << QString("Firmware file too long: FILE holds 8,193 bytes; the adapter's RAM takes at most 8,192");
    QTest::newRow("ram, missing file") << QStringList{"firmware", "ram", "FILE"} << qint64(-1) << 2 << none
                                       << QString("File error: Cannot open FILE: No such file or directory");
    QTest::newRow("execute") << QStringList{"execute"} << qint64(-1) << 0 << QStringList{BlockHex(1, 0x40001C00)} << QString();
    QTest::newRow("reset") << QStringList{"reset"} << qint64(-1) << 0 << QStringList{BlockHex(0)} << QString();
    // From here to the reset row, wrong arguments must end with exit code 64, even where a usable
    // file exists.
    QTest::newRow("firmware, no target") << QStringList{"firmware", "FILE"} << qint64(100) << 64 << none << QString();
    QTest::newRow("firmware, unknown target") << QStringList{"firmware", "rom", "FILE"} << qint64(100) << 64 << none << QString();
    QTest::newRow("firmware, two files") << QStringList{"firmware", "ram", "FILE", "FILE"} << qint64(100) << 64 << none << QString();
    QTest::newRow("execute, an argument") << QStringList{"execute", "0x40001C00"} << qint64(-1) << 64 << none << QString();
    QTest::newRow("reset, an argument") << QStringList{"reset", "now"} << qint64(-1) << 64 << none << QString();
    // An empty file would flash 0xFF over the adapter's firmware.
    QTest::newRow("flash, empty file") << QStringList{"firmware", "flash", "FILE"} << qint64(0) << 2 << none
                                       << QString("File error: FILE: the file is empty");
    QTest::newRow("ram, empty file") << QStringList{"firmware", "ram", "FILE"} << qint64(0) << 2 << none
                                     << QString("File error: FILE: the file is empty");
}

void TestFirmwareCli::run()
{
    QFETCH(QStringList, args);
    QFETCH(qint64, nFileSize);
    QFETCH(int, nExit);
    QFETCH(QStringList, outLines);
    QFETCH(QString, errLine);

    QTemporaryDir dir;
    const QString strFile = dir.filePath("fw.bin");
    // Rows with -1 skip this, so the path handed to the command names a file that does not exist.
    if (nFileSize >= 0) {
        QFile file(strFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Pattern(nFileSize));
    }
    // Runs only now because the real path depends on this row's temporary folder; each FILE in the
    // arguments becomes that path.
    args.replaceInStrings(QStringLiteral("FILE"), strFile);
    const QString strSim = dir.filePath("sim");
    const QString strTrace = dir.filePath("trace.txt");

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Values inherited from the caller's environment are dropped, so the options passed below
    // decide on the simulator and the trace.
    env.remove("PALOMIR_SIMULATOR");
    env.remove("PALOMIR_TRACE");
    cli.setProcessEnvironment(env);
    cli.start(PALOMIR_CLI, QStringList{"--simulate=" + strSim, "--trace", strTrace} + args);
    QVERIFY(cli.waitForFinished(30000));
    // Checked before the exit code, which means nothing if the process crashed.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), nExit);
    if (!errLine.isEmpty()) {
        const QStringList err = QString::fromLocal8Bit(cli.readAllStandardError()).split('\n');
        // The message must be a whole line of stderr, not part of one; other lines may stand
        // around it.
        QVERIFY2(err.contains(errLine.replace(QStringLiteral("FILE"), strFile)), qPrintable(err.join('|')));
    }

    QStringList actualOut;
    QFile trace(strTrace);
    // A trace that cannot be opened leaves the list empty. That suits the refused rows, while a
    // row that expects transfers then fails on the count.
    if (trace.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : trace.readAll().split('\n')) {
            if (line.startsWith("out "))
                actualOut << QString::fromLatin1(line);
        }
    }
    // A refused command must not have sent anything to the adapter.
    if (nExit != 0) {
        QCOMPARE(actualOut, QStringList());
        return;
    }
    if (!outLines.isEmpty()) {
        QCOMPARE(actualOut.size(), outLines.size());
        for (int i = 0; i < outLines.size(); ++i)
            QVERIFY2(actualOut[i].startsWith(outLines[i]), qPrintable(actualOut[i].left(80)));
    }
    // The flash row is judged by the image the simulator leaves in its folder: for the 100-byte
    // file, the pattern followed by 32,668 bytes of 0xFF.
    if (args.contains("flash")) {
        QFile flash(strSim + "/adapter-flash.bin");
        QVERIFY(flash.open(QIODevice::ReadOnly));
        QCOMPARE(flash.readAll(), Pattern(nFileSize) + QByteArray(32768 - nFileSize, '\xFF'));
    }
}

QTEST_GUILESS_MAIN(TestFirmwareCli)
#include "tst_FirmwareCli.moc"
