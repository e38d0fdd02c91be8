/*
 * Tests a recording of timed samples through its CSV text, its value lookup, its refusals, its
 * size limit and its file writing. All but the value-limit test start from the same five-entry
 * fixture, whose missing values and gap the expected rows rest on, so a number changed there must
 * be changed in the tables too. Each test gets a fresh recording, so their order does not matter.
 * Qt Test runs a function with the _data suffix first and then calls its partner once for each
 * row.
 */
#include "tests/TestFiles.h"
#include "views/PlotRecording.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using Values = std::vector<std::optional<double>>;

namespace {

// Three traces; a value missing at 0.5 s, a gap at 1.0 s, the last trace missing at 1.5 s.
CPlotRecording Fixture()
{
    CPlotRecording recording;
    recording.SetTraces({{QStringLiteral("speed"), QStringLiteral("rpm")},
                         {QStringLiteral("temp, \"C\""), QStringLiteral("C")},
                         {QStringLiteral("flag"), QString()}});
    recording.AddSample(0.0, {1, 20.5, 0});
    recording.AddSample(0.5, {2, std::nullopt, 1});
    recording.AddGap(1.0);
    // Two values for three traces: the last trace gets none, hence the trailing comma in the
    // expected row for 1.5 s.
    recording.AddSample(1.5, {4294967295.0, -0.125});
    // One value more than there are traces: the expected row for 2.0 s stops after the third, so
    // 99 must leave no trace.
    recording.AddSample(2.0, {-3, 21, 1, 99});
    return recording;
}

} // namespace

class TestPlotRecording : public QObject
{
    Q_OBJECT

private slots:
    void csvSpans_data();
    void csvSpans();
    void valueAt_data();
    void valueAt();
    void refusedSamples();
    void valueLimitDropsTheOldest();
    void writeCsv();
};

void TestPlotRecording::csvSpans_data()
{
    QTest::addColumn<double>("tFrom");
    QTest::addColumn<double>("tTo");
    QTest::addColumn<QByteArray>("rows");

    QTest::newRow("whole") << -1.0 << 10.0
                           << QByteArray("0.000000,1,20.5,0\n"
                                         "0.500000,2,,1\n"
                                         "1.000000,,,\n"
                                         "1.500000,4294967295,-0.125,\n"
                                         "2.000000,-3,21,1\n");
    // Both ends belong to the span.
    QTest::newRow("inner") << 0.5 << 1.5
                           << QByteArray("0.500000,2,,1\n"
                                         "1.000000,,,\n"
                                         "1.500000,4294967295,-0.125,\n");
    // A held value makes no row of its own: 0.6 to 0.9 s contains no sample, so just the header
    // remains.
    QTest::newRow("between samples") << 0.6 << 0.9 << QByteArray();
    QTest::newRow("after the end") << 2.5 << 9.0 << QByteArray();
}

void TestPlotRecording::csvSpans()
{
    QFETCH(double, tFrom);
    QFETCH(double, tTo);
    QFETCH(QByteArray, rows);
    const CPlotRecording recording = Fixture();
    const auto [nFirst, nLast] = recording.Span(tFrom, tTo);
    // The header is checked in each row, the empty spans included. The second trace's name holds a
    // comma and quotes, so the field is quoted and its inner quotes are doubled.
    QCOMPARE(recording.FormatCsv(nFirst, nLast), "time_s,speed,\"temp, \"\"C\"\"\",flag\n" + rows);
}

void TestPlotRecording::valueAt_data()
{
    QTest::addColumn<int>("nTrace");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expected");  // NaN: no value
    const double none = std::numeric_limits<double>::quiet_NaN();

    QTest::newRow("before the first sample") << 0 << -0.1 << none;
    QTest::newRow("at a sample") << 1 << 0.0 << 20.5;
    QTest::newRow("held until the next") << 0 << 0.49 << 1.0;
    // The sample at 0.5 s answers for 0.7 s even though it lacks this trace; the lookup must not
    // go back to the 20.5 at 0.0 s.
    QTest::newRow("missing in its sample") << 1 << 0.7 << none;
    QTest::newRow("in the gap") << 0 << 1.2 << none;
    QTest::newRow("after the gap") << 0 << 1.5 << 4294967295.0;
    QTest::newRow("after the last") << 2 << 100.0 << 1.0;
}

void TestPlotRecording::valueAt()
{
    QFETCH(int, nTrace);
    QFETCH(double, t);
    QFETCH(double, expected);
    const std::optional<double> value = Fixture().ValueAt(std::size_t(nTrace), t);
    // NaN is unequal even to itself, so the rows that expect no value need a check of their own.
    if (std::isnan(expected))
        QVERIFY(!value);
    else
        QCOMPARE(value, std::optional<double>(expected));
}

void TestPlotRecording::refusedSamples()
{
    // A time going back or not finite would break the order the spans search: nothing kept.
    CPlotRecording recording = Fixture();
    const QByteArray before = recording.FormatCsv();
    // The fixture ends at 2.0 s, so 1.9 s would go back in time.
    QVERIFY(!recording.AddSample(1.9, {7, 7, 7}));
    QVERIFY(!recording.AddGap(std::numeric_limits<double>::quiet_NaN()));
    QVERIFY(!recording.AddSample(std::numeric_limits<double>::infinity(), {7}));
    QCOMPARE(recording.FormatCsv(), before);
    // The same time again is a sample of its own.
    QVERIFY(recording.AddSample(2.0, {5}));
    // Five entries from the fixture, the gap counting as one, plus the repeated 2.0 s.
    QCOMPARE(recording.SampleCount(), std::size_t(6));
    QVERIFY(recording.IsGap(2));
    // Entry 5 has a value for the first trace alone; missing values do not turn a sample into a
    // gap.
    QVERIFY(!recording.IsGap(5));
}

void TestPlotRecording::valueLimitDropsTheOldest()
{
    // Two traces, at most 16 values: the ninth sample drops the oldest eighth (one sample),
    // and the newest samples stay whole and in order.
    CPlotRecording recording;
    recording.SetTraces({{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}});
    recording.SetValueLimit(16);
    for (int i = 0; i < 20; ++i)
        QVERIFY(recording.AddSample(i, {double(i), double(-i)}));
    QVERIFY(recording.SampleCount() * 2 <= 16);
    // Dropped and kept samples must add up to the 20 added, so none may vanish uncounted.
    QCOMPARE(recording.DroppedCount() + recording.SampleCount(), std::size_t(20));
    QCOMPARE(recording.Time(recording.SampleCount() - 1), 19.0);
    for (std::size_t n = 0; n < recording.SampleCount(); ++n) {
        // Each value was derived from its time, so a drop that shifted values against times, or
        // one trace against the other, would show here.
        QCOMPARE(recording.Value(n, 0), std::optional<double>(recording.Time(n)));
        QCOMPARE(recording.Value(n, 1), std::optional<double>(-recording.Time(n)));
    }
    recording.SetTraces({{QStringLiteral("a"), {}}});
    // Setting the traces anew starts the count of dropped samples from zero again.
    QCOMPARE(recording.DroppedCount(), std::size_t(0));
}

void TestPlotRecording::writeCsv()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CPlotRecording recording = Fixture();
    const QString strPath = dir.filePath(QStringLiteral("plot.csv"));
    QString strWhy;
    QVERIFY(recording.WriteCsv(strPath, 1, 3, &strWhy));
    QCOMPARE(ReadFile(strPath), recording.FormatCsv(1, 3));

    // A folder that cannot exist (its parent is a file): the reason, and the old file whole.
    const QString strBad = strPath + QStringLiteral("/sub.csv");
    // The end index for the whole recording is SampleCount(), one past the last sample.
    QVERIFY(!recording.WriteCsv(strBad, 0, recording.SampleCount(), &strWhy));
    QVERIFY2(strWhy.startsWith(QStringLiteral("Cannot write %1: ").arg(strBad)), qPrintable(strWhy));
    QCOMPARE(ReadFile(strPath), recording.FormatCsv(1, 3));
}

// No widget is used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestPlotRecording)
#include "tst_PlotRecording.moc"
