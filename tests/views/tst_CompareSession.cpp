// The widget-free parts of snapshots and compare: the session's snapshot list, a compare kept
// current by the reads it is given, and the Differences rows.

#include "views/CompareSession.h"
#include "views/DifferencesModel.h"
#include "views/SnapshotList.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr std::uint32_t kBase = 0x400000;

// A compare of 0x2000 bytes whose image equals its reference but for the offsets given.
std::unique_ptr<CCompareSession> Session(const QList<int>& differing)
{
    std::vector<std::uint8_t> reference(0x2000);
    for (std::size_t i = 0; i < reference.size(); ++i)
        reference[i] = std::uint8_t(i * 3);
    std::vector<std::uint8_t> image = reference;
    for (const int i : differing)
        image[std::size_t(i)] ^= 0xFF;
    return std::make_unique<CCompareSession>(QStringLiteral("ref"), kBase, std::move(reference), std::move(image));
}

} // namespace

class TestCompareSession : public QObject
{
    Q_OBJECT

private slots:
    void snapshotList();
    void acceptFollowsTheReads();
    void stepsBetweenRuns_data();
    void stepsBetweenRuns();
    void differingFlags();
    void differencesRows();
};

void TestCompareSession::snapshotList()
{
    CSnapshotList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    const auto add = [&list](std::uint32_t nBase, std::size_t nSize, const QString& strName = {}) {
        SSnapshot s;
        s.strName = strName;
        s.strRegion = QStringLiteral("RAM internal");
        s.pSource = std::make_shared<CSnapshotSource>(nBase, std::vector<std::uint8_t>(nSize));
        return list.Add(std::move(s));
    };
    QCOMPARE(add(0x8000, 0x8000), 0);
    QCOMPARE(add(0x8010, 1, QStringLiteral("dump.bin")), 1);
    QCOMPARE(add(0x8000, 0), 2);
    QCOMPARE(inserted.count(), 3);
    // Names count up in the session, also past a named one.
    QCOMPARE(list.CellText(0, CSnapshotList::ColName), QStringLiteral("Snapshot 1"));
    QCOMPARE(list.CellText(1, CSnapshotList::ColName), QStringLiteral("dump.bin"));
    QCOMPARE(list.CellText(2, CSnapshotList::ColName), QStringLiteral("Snapshot 2"));
    QCOMPARE(list.CellText(0, CSnapshotList::ColRange), QStringLiteral("0x8000\u20130xFFFF"));
    QCOMPARE(list.CellText(1, CSnapshotList::ColRange), QStringLiteral("0x8010\u20130x8010"));
    QCOMPARE(list.CellText(2, CSnapshotList::ColRange), QStringLiteral("0x8000 (empty)"));

    // Only the name is edited, never to blanks.
    QVERIFY(list.flags(list.index(0, CSnapshotList::ColName)) & Qt::ItemIsEditable);
    QVERIFY(!(list.flags(list.index(0, CSnapshotList::ColRange)) & Qt::ItemIsEditable));
    QVERIFY(list.setData(list.index(0, CSnapshotList::ColName), QStringLiteral("  before eject ")));
    QCOMPARE(list.At(0).strName, QStringLiteral("before eject"));
    QVERIFY(!list.setData(list.index(0, CSnapshotList::ColName), QStringLiteral("   ")));
    QVERIFY(!list.setData(list.index(0, CSnapshotList::ColRegion), QStringLiteral("x")));
    QCOMPARE(list.At(0).strName, QStringLiteral("before eject"));

    const CSnapshotSource* pSecond = list.At(1).pSource.get();
    list.Remove(0);
    list.Remove(7);  // not there: nothing happens
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.RowOf(pSecond), 0);
}

void TestCompareSession::acceptFollowsTheReads()
{
    const auto pSession = Session({0x10});
    QSignalSpy changed(pSession.get(), &CCompareSession::Changed);
    QCOMPARE(pSession->Runs().size(), std::size_t(1));

    // A read of equal bytes, or of bytes outside the range, changes nothing.
    std::vector<std::uint8_t> line(16);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = std::uint8_t((0x10 + i) * 3) ^ (i == 0 ? 0xFF : 0);
    pSession->Accept(kBase + 0x10, line.data(), 16);
    pSession->Accept(kBase - 16, line.data(), 16);
    pSession->Accept(kBase + 0x2000, line.data(), 16);
    QCOMPARE(changed.count(), 0);

    // The byte read back as the reference holds it leaves, a new one joins; a read that
    // overlaps the range's start is taken for the part inside.
    line[0] = std::uint8_t(0x10 * 3);
    line[5] ^= 0x01;
    pSession->Accept(kBase + 0x10, line.data(), 16);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pSession->Runs().size(), std::size_t(1));
    QCOMPARE(pSession->Runs()[0].nStart, kBase + 0x15);
    std::vector<std::uint8_t> head(8, 0xEE);
    pSession->Accept(kBase - 4, head.data(), 8);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(pSession->Runs()[0].nStart, kBase);
    QCOMPARE(pSession->Runs()[0].Length(), 4u);
    QCOMPARE(pSession->DifferentCount(), std::uint64_t(5));
}

void TestCompareSession::stepsBetweenRuns_data()
{
    QTest::addColumn<quint32>("from");
    QTest::addColumn<qint64>("next");      // -1: none
    QTest::addColumn<qint64>("previous");  // -1: none
    QTest::addColumn<qint64>("runAt");     // the start of the run holding from; -1: none
    // Runs at 0x100+3 and 0x1000+1 (past the first 4096-byte block).
    QTest::newRow("before all") << quint32(kBase) << qint64(kBase + 0x100) << qint64(-1) << qint64(-1);
    QTest::newRow("on the first run's start") << quint32(kBase + 0x100) << qint64(kBase + 0x1000) << qint64(-1)
                                              << qint64(kBase + 0x100);
    QTest::newRow("inside the first run") << quint32(kBase + 0x102) << qint64(kBase + 0x1000) << qint64(kBase + 0x100)
                                          << qint64(kBase + 0x100);
    QTest::newRow("just after it") << quint32(kBase + 0x103) << qint64(kBase + 0x1000) << qint64(kBase + 0x100)
                                   << qint64(-1);
    QTest::newRow("on the last run") << quint32(kBase + 0x1000) << qint64(-1) << qint64(kBase + 0x100)
                                     << qint64(kBase + 0x1000);
    QTest::newRow("after all") << quint32(kBase + 0x1FFF) << qint64(-1) << qint64(kBase + 0x1000) << qint64(-1);
}

void TestCompareSession::stepsBetweenRuns()
{
    QFETCH(quint32, from);
    QFETCH(qint64, next);
    QFETCH(qint64, previous);
    QFETCH(qint64, runAt);
    const auto pSession = Session({0x100, 0x101, 0x102, 0x1000});
    const auto start = [](const SDifferenceRun* pRun) { return pRun != nullptr ? qint64(pRun->nStart) : qint64(-1); };
    QCOMPARE(start(pSession->NextRun(from)), next);
    QCOMPARE(start(pSession->PreviousRun(from)), previous);
    QCOMPARE(start(pSession->RunAt(from)), runAt);
}

void TestCompareSession::differingFlags()
{
    const auto pSession = Session({0x0F, 0x10, 0x11, 0x1F});
    // Two lines from 0x10: the run that began on the line before is flagged from its part in sight.
    const std::vector<std::uint8_t> flags = pSession->DifferingFlags(kBase + 0x10, 32);
    std::vector<std::uint8_t> want(32, 0);
    want[0] = want[1] = want[0xF] = 1;
    QCOMPARE(flags, want);
    // Past the range's end: nothing.
    QCOMPARE(pSession->DifferingFlags(kBase + 0x2000, 4), std::vector<std::uint8_t>(4, 0));
}

void TestCompareSession::differencesRows()
{
    auto pSession = Session({0x20, 0x21, 0x30});
    CDifferencesModel model;
    model.SetLabelProvider([](std::uint32_t nAddress) {
        return nAddress == kBase + 0x20 ? QStringLiteral("frame_hdr") : QString();
    });
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.SetSession(pSession.get());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.CellText(0, CDifferencesModel::ColBytes), QStringLiteral("60 63 \u2192 9F 9C"));
    QCOMPARE(model.Lines(), QStringLiteral("0x00400020  +2  60 63 \u2192 9F 9C  frame_hdr\n"
                                           "0x00400030  +1  90 \u2192 6F\n"));
    QCOMPARE(model.Lines({1}), QStringLiteral("0x00400030  +1  90 \u2192 6F\n"));

    // The rows follow the compare, and go with it.
    const std::uint8_t byBack = 0x30 * 3;
    const int nResets = int(reset.count());
    pSession->Accept(kBase + 0x30, &byBack, 1);
    QCOMPARE(reset.count(), nResets + 1);
    QCOMPARE(model.rowCount(), 1);
    pSession.reset();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestCompareSession)
#include "tst_CompareSession.moc"
