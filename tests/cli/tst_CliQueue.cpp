// palomir-cli with queued writes: the wire is the same transfer for transfer whatever the
// queue depth, on the full-speed link model; and the two settings' checks.

#include "tests/TestFiles.h"
#include "tests/cli/CliProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the CLI with the given settings (an empty value leaves the variable unset).
SRun RunCli(const QStringList& args, const QString& strQueue, const QString& strLink)
{
    // Only settings with a value enter the map, so the "defaults" row runs with both variables
    // absent.
    QMap<QString, QString> env;
    if (!strQueue.isEmpty())
        env.insert(QStringLiteral("PALOMIR_USB_QUEUE"), strQueue);
    if (!strLink.isEmpty())
        env.insert(QStringLiteral("PALOMIR_SIM_LINK"), strLink);
    // Twice a plain command's time: the full-speed link model paces every transfer.
    return RunProcess(QStringLiteral(PALOMIR_CLI), args, CliEnvironment(env), {}, 120000);
}

// Adding i >> 8 keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is 2816 + 1,
// which leaves 1 in a char. Data sent from the wrong block of 256 would therefore change the
// trace.
QByteArray Pattern(int nSize)
{
    QByteArray bytes(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        bytes[i] = char(i * 11 + (i >> 8));
    return bytes;
}

} // namespace

class TestCliQueue : public QObject
{
    Q_OBJECT

private slots:
    void traceIsTheSameAtEveryDepth_data();
    void traceIsTheSameAtEveryDepth();
    void settingsAreChecked_data();
    void settingsAreChecked();
};

void TestCliQueue::traceIsTheSameAtEveryDepth_data()
{
    QTest::addColumn<QStringList>("args");  // DIR stands for the test's folder
    QTest::addColumn<QString>("faults");    // --sim-faults; empty: none
    QTest::addColumn<int>("exitCode");

    // 300 bytes: four windows of 76 per chunk boundaries, the last one short.
    QTest::newRow("upload") << QStringList{"upload", "0x8000", "+300", "DIR/up.bin"} << QString() << 0;
    QTest::newRow("upload into external RAM") << QStringList{"upload", "0x400000", "+200", "DIR/up.bin"} << QString() << 0;
    // In the two fault rows the traces must still match, so a deeper queue may not record more or
    // fewer transfers around the failure than one write at a time does.
    QTest::newRow("upload failing mid-window") << QStringList{"upload", "0x8000", "+300", "DIR/up.bin"} << "fail@50" << 1;
    QTest::newRow("upload unplugged in the second window")
        << QStringList{"upload", "0x8000", "+300", "DIR/up.bin"} << "unplug@120" << 1;
    QTest::newRow("script") << QStringList{"script", "DIR/s.txt"} << QString() << 0;
    QTest::newRow("firmware flash") << QStringList{"firmware", "flash", "DIR/fw.bin"} << QString() << 0;
}

void TestCliQueue::traceIsTheSameAtEveryDepth()
{
    QFETCH(QStringList, args);
    QFETCH(QString, faults);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // All three input files are made for each row, so a row may name whichever it needs.
    QVERIFY(WriteFile(dir.filePath("up.bin"), Pattern(300)));
    QVERIFY(WriteFile(dir.filePath("s.txt"), "0x8000 0x12\n0x8002 0x3456\n0x8004 7\n"));
    QVERIFY(WriteFile(dir.filePath("fw.bin"), Pattern(0x8000)));
    // QFETCH made args a local copy, so the real path can be filled in here without touching the
    // row.
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());

    QByteArray traces[2];
    // Depth 1 sends one write at a time and is the reference for depth 32. Each depth has its own
    // trace file, so neither run can overwrite the other's.
    for (const int nQueue : {1, 32}) {
        const QString strTrace = dir.filePath(QStringLiteral("trace%1.txt").arg(nQueue));
        QStringList cliArgs{"--simulate", "--quiet", "--trace", strTrace};
        if (!faults.isEmpty())
            cliArgs << "--sim-faults" << faults;
        const SRun run = RunCli(cliArgs + args, QString::number(nQueue), QStringLiteral("fullspeed"));
        QVERIFY2(run.nExit == exitCode, qPrintable(run.strErr));
        // The comparison serves as the index: depth 1 is stored in traces[0] and depth 32 in
        // traces[1].
        traces[nQueue != 1] = ReadFile(strTrace);
    }
    // Two empty traces would also be equal, so at least one outgoing transfer must be there before
    // the comparison means anything.
    QVERIFY(traces[0].count("\nout ") > 0);
    QCOMPARE(traces[1], traces[0]);
}

void TestCliQueue::settingsAreChecked_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // part of stderr; empty: stderr empty

    QTest::newRow("defaults") << "" << "" << 0 << "";
    QTest::newRow("one at a time") << "1" << "" << 0 << "";
    // 256 is accepted here and 257 refused below, as 1 is accepted and 0 refused, which pins both
    // ends of the range.
    QTest::newRow("deepest queue") << "256" << "" << 0 << "";
    QTest::newRow("full-speed model, any case") << "" << "FullSpeed" << 0 << "";
    // The refused rows expect the variable's name in the message, so an error about the other
    // setting does not pass.
    QTest::newRow("no queue at all") << "0" << "" << 64 << "PALOMIR_USB_QUEUE";
    QTest::newRow("queue too deep") << "257" << "" << 64 << "PALOMIR_USB_QUEUE";
    QTest::newRow("queue not a number") << "8x" << "" << 64 << "PALOMIR_USB_QUEUE";
    QTest::newRow("negative queue") << "-4" << "" << 64 << "PALOMIR_USB_QUEUE";
    QTest::newRow("unknown link model") << "" << "highspeed" << 64 << "PALOMIR_SIM_LINK";
}

void TestCliQueue::settingsAreChecked()
{
    QFETCH(QString, queue);
    QFETCH(QString, link);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFile(dir.filePath("up.bin"), Pattern(100)));

    // With --quiet the simulator's note is gone, which lets the accepted rows demand a completely
    // empty stderr.
    const SRun run = RunCli({"--simulate", "--quiet", "upload", "0x8000", "+100", dir.filePath("up.bin")}, queue, link);
    QCOMPARE(run.nExit, exitCode);
    if (message.isEmpty())
        QCOMPARE(run.strErr, QString());
    else
        QVERIFY2(run.strErr.contains(message), qPrintable(run.strErr));
}

QTEST_GUILESS_MAIN(TestCliQueue)
#include "tst_CliQueue.moc"
