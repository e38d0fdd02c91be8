// palomir-cli watch through the built binary: CSV rows of the simulated drive's values, the
// running drive's millisecond counter against the sample times, a link failure, --csv,
// labels, and the usage errors that quote what is wrong.

#include "sim/SimAdapter.h"
#include "CliProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

SRun RunCli(const QStringList& args, const QMap<QString, QString>& env = {})
{
    return RunProcess(QStringLiteral(PALOMIR_CLI), args, CliEnvironment(env));
}

QStringList Lines(const QString& strText)
{
    return strText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestCliWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void counterFollowsSampleTimes();
    void rowsToCsvFile();
    void labelsAndFailure();
    void usageErrors_data();
    void usageErrors();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    QString Simulate() const { return QStringLiteral("--simulate=") + m_pDir->path(); }
};

void TestCliWatch::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
}

void TestCliWatch::counterFollowsSampleTimes()
{
    const SRun run = RunCli({Simulate(), "watch", "0x8100:u32le", "--samples", "200", "--rate", "500"},
                            {{"PALOMIR_SIM_LIVE", "1"}, {"PALOMIR_SIM_LINK", "fullspeed"}});
    QCOMPARE(run.nExit, 0);
    const QStringList lines = Lines(run.strOut);
    QCOMPARE(lines.size(), 201);
    QCOMPARE(lines.first(), QStringLiteral("time_s,0x8100:u32le"));
    QVERIFY2(run.strErr.contains(QStringLiteral("200 samples, ")), qPrintable(run.strErr));

    // The drive's millisecond counter minus the row's time: the same up to the link's frame
    // and the clocks' jitter. On a quiet machine 95 % of the rows lie within 2.5 ms of the
    // median; with the tests' parallel load a thread sometimes wakes late, so three rows in four
    // are asked for here. A time taken anywhere but at the read's end (the sample's start, its
    // schedule, another clock) drifts away from the counter for most rows.
    std::vector<double> offsets;
    double tBefore = -1;
    for (const QString& strLine : lines.mid(1)) {
        const QStringList cells = strLine.split(QLatin1Char(','));
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].section(QLatin1Char('.'), 1).size(), 4);
        const double t = cells[0].toDouble();
        QVERIFY2(t > tBefore, qPrintable(strLine));
        tBefore = t;
        offsets.push_back(cells[1].toDouble() - t * 1000.0);
    }
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double fMedian = sorted[sorted.size() / 2];
    const auto nNear = std::count_if(offsets.begin(), offsets.end(),
                                     [&](double f) { return std::abs(f - fMedian) <= 2.5; });
    QVERIFY2(nNear >= 150, qPrintable(QStringLiteral("%1 of 200 rows near the median").arg(nNear)));
    // 500 a second asked: 199 periods lie between the first row and the last, 398 ms, less
    // what the first sample was late by. Unpaced, the link would take about 200 ms (1,000
    // samples a second), so 300 ms tells the two apart without resting on the scheduler.
    QVERIFY(tBefore - lines[1].section(QLatin1Char(','), 0, 0).toDouble() >= 0.3);
}

void TestCliWatch::rowsToCsvFile()
{
    const QString strCsv = m_pDir->filePath(QStringLiteral("run.csv"));
    const SRun run = RunCli({Simulate(), "watch", "0x80000:u8", "0x80001:i16le", "--samples", "5", "--rate", "max",
                             "--csv", strCsv});
    QCOMPARE(run.nExit, 0);
    QVERIFY(run.strOut.isEmpty());
    QFile file(strCsv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = Lines(QString::fromUtf8(file.readAll()));
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.first(), QStringLiteral("time_s,0x80000:u8,0x80001:i16le"));
    const int nByte = CSimAdapter::InitialRomByte(0x80000);
    const auto nWord = std::int16_t(CSimAdapter::InitialRomByte(0x80001) | CSimAdapter::InitialRomByte(0x80002) << 8);
    for (const QString& strLine : lines.mid(1))
        QCOMPARE(strLine.section(QLatin1Char(','), 1), QStringLiteral("%1,%2").arg(nByte).arg(nWord));

    // A file that cannot be made is a File error before the drive is read.
    const SRun bad = RunCli({Simulate(), "watch", "0x80000:u8", "--csv", m_pDir->filePath("no/such/dir.csv")});
    QCOMPARE(bad.nExit, 2);
}

void TestCliWatch::labelsAndFailure()
{
    const QString strLabels = m_pDir->filePath(QStringLiteral("labels.txt"));
    QFile file(strLabels);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x80000 first u8\n0x80004 word\n");
    file.close();
    const SRun run = RunCli({Simulate(), "--labels", strLabels, "watch", "first", "word:u16", "--samples", "2"});
    QCOMPARE(run.nExit, 0);
    QCOMPARE(Lines(run.strOut).size(), 3);
    QCOMPARE(Lines(run.strOut).first(), QStringLiteral("time_s,first,word:u16"));

    // A sample is 4 transfers (2 preamble writes, a read's command and data): the second
    // fails at its first. The first row stays, a gap row follows, and the run ends with 150.
    const SRun failed = RunCli({Simulate(), "--sim-faults", "fail@5", "watch", "0x80000:u8", "--samples", "3"});
    QCOMPARE(failed.nExit, 1);
    const QStringList lines = Lines(failed.strOut);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].endsWith(QStringLiteral(",%1").arg(CSimAdapter::InitialRomByte(0x80000))));
    QVERIFY2(lines[2].endsWith(QLatin1Char(',')), qPrintable(lines[2]));
    QVERIFY2(failed.strErr.contains(QStringLiteral("Usb error")), qPrintable(failed.strErr));
}

void TestCliWatch::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("no type") << QStringList{"0x8100"} << "'0x8100' is no entry";
    QTest::newRow("bad type") << QStringList{"0x8100:u33"} << "'0x8100:u33' is no entry";
    QTest::newRow("no such label") << QStringList{"0x8100:u8", "tick"} << "'tick' is no entry: tick is no label";
    QTest::newRow("outside memory") << QStringList{"0x7000:u8"} << "'0x7000:u8' is no entry";
    QTest::newRow("rate 0") << QStringList{"0x8100:u8", "--rate", "0"} << "'--rate 0' is no rate";
    QTest::newRow("no samples") << QStringList{"0x8100:u8", "--samples", "0"} << "'--samples 0'";
    QTest::newRow("both limits") << QStringList{"0x8100:u8", "--samples", "2", "--duration", "1"} << "'--duration'";
    QTest::newRow("no entry") << QStringList{"--samples", "2"} << "give at least one ENTRY";
}

void TestCliWatch::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, quoted);
    const SRun run = RunCli(QStringList{Simulate(), "watch"} + args);
    QCOMPARE(run.nExit, 64);
    QVERIFY2(run.strErr.contains(quoted), qPrintable(run.strErr));
    QVERIFY(run.strOut.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliWatch)
#include "tst_CliWatch.moc"
