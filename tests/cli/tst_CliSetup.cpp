// The programs as a technician's set-up meets them: --version of both, and palomir-cli doctor
// on the simulated adapter and on this machine's USB (which has no adapter).

#include "res/Version.h"
#include "CliProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

SRun RunCli(const QStringList& args)
{
    return RunProcess(QStringLiteral(PALOMIR_CLI), args, CliEnvironment());
}

const QStringList s_checkNames = {
    QStringLiteral("USB stack initialises: "),     QStringLiteral("hotplug is supported: "),
    QStringLiteral("adapter 1209:0001 is present: "), QStringLiteral("adapter can be opened: "),
    QStringLiteral("interface 0 can be claimed: "),  QStringLiteral("adapter answers a ROM read: "),
};

// The report's check lines (not its indented notes and fixes), in order.
QStringList CheckLines(const QString& strOut)
{
    QStringList lines;
    for (const QString& strLine : strOut.split('\n', Qt::SkipEmptyParts)) {
        if (!strLine.startsWith(' '))
            lines << strLine;
    }
    return lines;
}

} // namespace

class TestCliSetup : public QObject
{
    Q_OBJECT

private slots:
    void versionNeedsNoDisplay_data();
    void versionNeedsNoDisplay();
    void doctorOnTheSimulator();
    void doctorWithoutAdapter();
    void doctorTakesNoArguments();
};

void TestCliSetup::versionNeedsNoDisplay_data()
{
    QTest::addColumn<QString>("strProgram");
    QTest::addColumn<QString>("strExpected");
    QTest::newRow("palomir-cli") << QStringLiteral(PALOMIR_CLI) << QStringLiteral("palomir-cli " PALOMIR_VERSION "\n");
#ifdef PALOMIR_GUI
    QTest::newRow("palomir") << QStringLiteral(PALOMIR_GUI) << QStringLiteral("palomir " PALOMIR_VERSION "\n");
#endif
}

void TestCliSetup::versionNeedsNoDisplay()
{
    QFETCH(QString, strProgram);
    QFETCH(QString, strExpected);
    // A display platform with no display: a program that made its QApplication would abort.
    QProcessEnvironment environment = CliEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const SRun run = RunProcess(strProgram, {QStringLiteral("--version")}, environment);
    QCOMPARE(run.nExit, 0);
    QCOMPARE(run.strOut, strExpected);
    QCOMPARE(run.strErr, QString());
    QCOMPARE(QStringLiteral(PALOMIR_VERSION), QStringLiteral(PALOMIR_PROJECT_VERSION));
}

void TestCliSetup::doctorOnTheSimulator()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath(QStringLiteral("trace.txt"));
    const SRun run = RunCli({QStringLiteral("--simulate"), QStringLiteral("--trace"), strTrace, QStringLiteral("doctor")});
    QCOMPARE(run.nExit, 0);
    const QStringList lines = CheckLines(run.strOut);
    QCOMPARE(lines.size(), s_checkNames.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].startsWith(s_checkNames[i] + QLatin1String("ok")), qPrintable(lines[i]));
    }
    QCOMPARE(lines[0], QStringLiteral("USB stack initialises: ok (simulated adapter)"));
    QCOMPARE(lines[5], QStringLiteral("adapter answers a ROM read: ok (80000: 00 07 0e 15 1c 23 2a 31 38 3f 46 4d 54 5b 62 69)"));

    // The ROM line came through the installed transport like any read: the last command out
    // is one read of 16 bytes at 0x80000.
    QFile trace(strTrace);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    QByteArray lastOut;
    for (const QByteArray& line : trace.readAll().split('\n')) {
        if (line.startsWith("out "))
            lastOut = line;
    }
    QCOMPARE(lastOut, QByteArray("out 24 24 00000000 21436587e903000000000800100000000000000000000000"));
}

void TestCliSetup::doctorWithoutAdapter()
{
    // The real back end; this machine has no adapter.
    const SRun run = RunCli({QStringLiteral("doctor")});
    QCOMPARE(run.nExit, 1);
    const QStringList lines = CheckLines(run.strOut);
    QCOMPARE(lines.size(), s_checkNames.size());
    QVERIFY2(lines[0].startsWith(QLatin1String("USB stack initialises: ok (libusb 1.")), qPrintable(lines[0]));
    QCOMPARE(lines[2], QStringLiteral("adapter 1209:0001 is present: FAILED: no adapter present: no device with ID 1209:0001 on USB"));
    for (int i = 3; i < lines.size(); ++i)
        QCOMPARE(lines[i], s_checkNames[i] + QLatin1String("skipped"));
    QVERIFY(run.strOut.contains(QLatin1String("  fix:\n    # plug the adapter in")));
}

void TestCliSetup::doctorTakesNoArguments()
{
    const SRun run = RunCli({QStringLiteral("--simulate"), QStringLiteral("doctor"), QStringLiteral("now")});
    QCOMPARE(run.nExit, 64);
    QCOMPARE(run.strOut, QString());
}

QTEST_GUILESS_MAIN(TestCliSetup)

#include "tst_CliSetup.moc"
