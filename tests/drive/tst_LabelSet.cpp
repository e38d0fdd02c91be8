/*
 * Checks a set of named address ranges: which label names an address, the order the labels are
 * kept in, and what each change does to the modified flag, the Changed signal and the notes that
 * travel with labels. The lookup tests share the overlapping ranges of FillNested(), so its
 * addresses and lengths decide the values they expect. changes() is one long sequence in which
 * each step relies on the labels, flag and signal count left by those before it.
 */
#include "drive/LabelSet.h"

#include <QSignalSpy>
#include <QTest>

namespace {

SLabel Label(const char* pszName, std::uint32_t nAddress, std::uint32_t nLength = 1)
{
    SLabel label;
    label.strName = QString::fromLatin1(pszName);
    label.nAddress = nAddress;
    label.nLength = nLength;
    return label;
}

// Nested, equal starts and a partial overlap.
void FillNested(CLabelSet& set)
{
    // Added out of address order, so the set has to do the sorting. The ranges are table 8100 to
    // 81FF, entry 8120 to 812F, head 8100 to 8103, and tail 81F8 to 8207, which runs eight bytes
    // past table.
    for (const SLabel& label : {Label("table", 0x8100, 0x100), Label("entry", 0x8120, 0x10),
                                Label("head", 0x8100, 4), Label("tail", 0x81F8, 0x10), Label("rom_start", 0x80000)}) {
        QVERIFY(set.Add(label));
    }
}

} // namespace

class TestLabelSet : public QObject
{
    Q_OBJECT

private slots:
    void covering_data();
    void covering();
    void orderAndOverlapping();
    void changes();
    void resolve();
};

void TestLabelSet::covering_data()
{
    QTest::addColumn<uint>("address");
    QTest::addColumn<QString>("name");  // NameAt's text

    QTest::newRow("before all") << 0x80FFu << "";
    // Of the labels covering an address, the one that starts last gives the name, and of equal
    // starts the shorter one. Both table and head start here, and head has four bytes against 256.
    QTest::newRow("equal starts: the shorter") << 0x8100u << "head";
    // head ends at 8103, so table takes over again, with the distance from its own start: 8104 -
    // 8100 = 4.
    QTest::newRow("equal starts: past the shorter") << 0x8104u << "table+0x4";
    QTest::newRow("nested start") << 0x8120u << "entry";
    QTest::newRow("nested end") << 0x812Fu << "entry+0xF";
    QTest::newRow("after the nested") << 0x8130u << "table+0x30";
    // table still covers this address and tail is not nested in it, but tail starts later and so
    // wins.
    QTest::newRow("overlap: the later start") << 0x81F8u << "tail";
    QTest::newRow("overlap: the outer's last byte") << 0x81FFu << "tail+0x7";
    QTest::newRow("overlap: past the outer") << 0x8200u << "tail+0x8";
    // tail has sixteen bytes from 81F8, so 8207 is its last and this address has no name.
    QTest::newRow("past all in the window") << 0x8208u << "";
    QTest::newRow("one byte") << 0x80000u << "rom_start";
    QTest::newRow("after one byte") << 0x80001u << "";
}

void TestLabelSet::covering()
{
    QFETCH(uint, address);
    QFETCH(QString, name);

    CLabelSet set;
    FillNested(set);
    QCOMPARE(set.NameAt(address), name);
    const SLabel* pLabel = set.Covering(address);
    QCOMPARE(pLabel == nullptr, name.isEmpty());
    // Only the beginning is compared, since the name may carry an offset such as +0x4.
    if (pLabel != nullptr)
        QVERIFY(name.startsWith(pLabel->strName));
}

void TestLabelSet::orderAndOverlapping()
{
    CLabelSet set;
    FillNested(set);
    QStringList names;
    for (const SLabel& label : set.Labels())
        names << label.strName;
    // By start address, and at equal starts the longer label first, so table comes before head.
    QCOMPARE(names, QStringList({"table", "head", "entry", "tail", "rom_start"}));

    names.clear();
    // Both ends of the range count: tail is included because it starts exactly at 81F8, while
    // entry, ending at 812F, just misses.
    for (const SLabel* pLabel : set.Overlapping(0x8130, 0x81F8))
        names << pLabel->strName;
    QCOMPARE(names, QStringList({"table", "tail"}));
    QVERIFY(set.Overlapping(0x8208, 0x7FFFF).empty());
}

void TestLabelSet::changes()
{
    CLabelSet set;
    QSignalSpy changed(&set, &CLabelSet::Changed);
    QVERIFY(!set.IsModified());

    QString strWhy;
    QVERIFY(set.Add(Label("a", 0x8000), &strWhy));
    QVERIFY(set.IsModified());
    QCOMPARE(changed.count(), 1);
    // Cleared so that the refusals below can be seen to leave the flag alone. This call sends no
    // Changed, as the count is still 1 after them.
    set.SetModified(false);

    // Refusals change nothing and say why.
    QVERIFY(!set.Add(Label("a", 0x8010), &strWhy));
    QCOMPARE(strWhy, QStringLiteral("a is a label already"));
    QVERIFY(!set.Add(Label("1a", 0x8010), &strWhy));
    QVERIFY(strWhy.contains(QLatin1String("is no label name")));
    // Two bytes from FFFF would end at 10000, beyond the window.
    QVERIFY(!set.Add(Label("b", 0xFFFF, 2), &strWhy));
    QVERIFY(strWhy.contains(QLatin1String("runs past its window's end")));
    QVERIFY(!set.Remove(QStringLiteral("b")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!set.IsModified());

    // A replacement may rename and move, but not take another's name.
    QVERIFY(set.Add(Label("b", 0x8010)));
    QVERIFY(!set.Replace(QStringLiteral("a"), Label("b", 0x8000), &strWhy));
    QCOMPARE(strWhy, QStringLiteral("b is a label already"));
    QVERIFY(set.Replace(QStringLiteral("a"), Label("c", 0x8020, 2)));
    QVERIFY(set.Find(QStringLiteral("a")) == nullptr);
    // Moved to 8020, the label now sorts behind b at 8010; the next replacement puts it at 8005,
    // in front of b.
    QCOMPARE(set.Labels().back().strName, QStringLiteral("c"));
    QVERIFY(set.Replace(QStringLiteral("c"), Label("c", 0x8005)));  // its own name stays its own
    QCOMPARE(set.Labels().front().strName, QStringLiteral("c"));
    QVERIFY(set.Remove(QStringLiteral("b")));
    // One signal for each successful change: two additions, two replacements and one removal. The
    // refused calls add none.
    QCOMPARE(changed.count(), 5);

    // A whole file's labels: all or none, and unmodified once taken.
    const std::vector<SLabel> file{Label("x", 0x8000), Label("y", 0x8001), Label("x", 0x8002)};
    QVERIFY(!set.SetAll(file, &strWhy));
    QCOMPARE(strWhy, QStringLiteral("x is a label already"));
    // The repeated x is the third label of the list, yet the two before it were not taken either:
    // c is still the only one.
    QCOMPARE(set.Labels().size(), 1u);
    QVERIFY(set.SetAll({Label("y", 0x8001), Label("x", 0x8000)}));
    QVERIFY(!set.IsModified());
    QCOMPARE(set.Labels().front().strName, QStringLiteral("x"));
    // Unlike taking a file's labels, clearing the set counts as an edit.
    set.Clear();
    QVERIFY(set.IsEmpty() && set.IsModified());

    // A file's notes stay with it: an edited label keeps those before it, a removed one hands
    // them to the label after it, or to the notes after the last.
    SLabel first = Label("first", 0x8000);
    first.notes = QStringList{"# the first"};
    SLabel second = Label("second", 0x8010);
    second.notes = QStringList{"# the second"};
    QVERIFY(set.SetAll({first, second}));
    set.SetTrailingNotes({"# end"});
    // The replacement carries no notes of its own, so those found afterwards are the ones the set
    // kept.
    QVERIFY(set.Replace(QStringLiteral("first"), Label("first", 0x8001, 2)));
    QCOMPARE(set.Find(QStringLiteral("first"))->notes, QStringList{"# the first"});
    QVERIFY(set.Remove(QStringLiteral("first")));
    // Inherited notes go before the label's own, which keeps them in the file's order.
    QCOMPARE(set.Find(QStringLiteral("second"))->notes, (QStringList{"# the first", "# the second"}));
    QVERIFY(set.Remove(QStringLiteral("second")));
    QCOMPARE(set.TrailingNotes(), (QStringList{"# the first", "# the second", "# end"}));
}

void TestLabelSet::resolve()
{
    CLabelSet set;
    FillNested(set);
    // Only exact label names resolve, and to the label's start. A number is not understood here,
    // even one that is the address of a label.
    QCOMPARE(set.ResolveAddress(QStringLiteral("entry")), std::optional<std::uint32_t>(0x8120));
    QCOMPARE(set.ResolveAddress(QStringLiteral("Entry")), std::nullopt);  // names are case-sensitive
    QCOMPARE(set.ResolveAddress(QStringLiteral("0x8120")), std::nullopt);
}

QTEST_APPLESS_MAIN(TestLabelSet)
#include "tst_LabelSet.moc"
