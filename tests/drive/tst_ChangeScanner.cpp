// The change scanner without a drive: each condition over each type and byte order (limits,
// wrap-around, signed against unsigned), which addresses may be candidates at all (aligned,
// unaligned at the range's end), passes across whole words of dropped candidates, and Undo.

#include "drive/ChangeScanner.h"
#include "drive/ScanStep.h"

#include <QTest>

namespace {

// First address of the ranges in conditions(); the expected lists there are written as offsets
// from it.
constexpr std::uint32_t kAt = 0x8000;

// Takes two hex digits per byte, in address order: "00FF" puts 0x00 at the lower address, so it
// reads as 0x00FF with the high byte first and as 0xFF00 in little-endian order.
std::vector<std::uint8_t> Bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

// Parses a step word for the tests that need a valid one. A word that does not parse is a mistake
// in the test itself, so qFatal ends the whole run instead of failing one row.
SScanStep Step(const QString& strWord, const SValueType& type, bool bFirst)
{
    QString strWhy;
    const std::optional<SScanStep> step = ParseScanStep(strWord, type, bFirst, &strWhy);
    if (!step)
        qFatal("bad fixture step %s: %s", qPrintable(strWord), qPrintable(strWhy));
    return *step;
}

// Gives the scanner's addresses the same list type as the expected ones, so that QCOMPARE can take
// both and show where they differ.
QList<uint> Addresses(const std::vector<std::uint32_t>& addresses)
{
    return QList<uint>(addresses.begin(), addresses.end());
}

} // namespace

// Each test builds its own scanner, so no state passes between tests or data rows.
class TestChangeScanner : public QObject
{
    Q_OBJECT

private slots:
    void conditions_data();
    void conditions();
    void candidateAddresses_data();
    void candidateAddresses();
    void firstPassValues();
    void manyWords();
    void undoKeepsEightPasses();
    void refusedPasses();
    void stepWords_data();
    void stepWords();
};

void TestChangeScanner::conditions_data()
{
    // "any" on before, then step on after; the addresses that survive.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<uint>>("kept");

    const uint a = kAt;
    // One byte: 0x10→0x11, 0xFF→0x00, 0x7F→0x80, 0x80→0x7F, 0x05→0x05.
    const QByteArray b8 = "10FF7F8005";
    const QByteArray n8 = "1100807F05";
    QTest::newRow("u8 changed") << "u8" << b8 << n8 << "changed" << QList<uint>{a, a + 1, a + 2, a + 3};
    QTest::newRow("u8 unchanged") << "u8" << b8 << n8 << "unchanged" << QList<uint>{a + 4};
    // Unsigned, 0x10 to 0x11 and 0x7F to 0x80 rise, while 0xFF to 0x00 is 255 to 0 and falls. A
    // plain "inc" compares the two values and does not allow for wrap-around.
    QTest::newRow("u8 inc: 0xFF to 0 went down") << "u8" << b8 << n8 << "inc" << QList<uint>{a, a + 2};
    // The same bytes read as signed: 0xFF to 0x00 is -1 to 0 and 0x80 to 0x7F is -128 to 127, both
    // rises; 0x7F to 0x80 is 127 to -128, a fall.
    QTest::newRow("i8 inc: 127 to -128 went down") << "i8" << b8 << n8 << "inc" << QList<uint>{a, a + 1, a + 3};
    QTest::newRow("u8 dec") << "u8" << b8 << n8 << "dec" << QList<uint>{a + 1, a + 3};
    QTest::newRow("i8 dec") << "i8" << b8 << n8 << "dec" << QList<uint>{a + 2};
    // With an amount, the sum is taken modulo the type's width: 0xFF + 1 is 0x00 in one byte, so a
    // + 1 survives here although the plain "inc" above drops it.
    QTest::newRow("u8 inc:1 wraps") << "u8" << b8 << n8 << "inc:1" << QList<uint>{a, a + 1, a + 2};
    QTest::newRow("i8 inc:1 wraps at 127") << "i8" << b8 << n8 << "inc:1" << QList<uint>{a, a + 1, a + 2};
    // 0x80 - 1 is 0x7F, so -128 becomes 127 and counts as one down, even though the signed value
    // rose.
    QTest::newRow("i8 dec:1 wraps at -128") << "i8" << b8 << n8 << "dec:1" << QList<uint>{a + 3};
    // Adding -1 in one byte is adding 0xFF: 0x80 + 0xFF is 0x17F, which leaves 0x7F. Only a + 3
    // moves that way.
    QTest::newRow("i8 inc:-1 is dec:1") << "i8" << b8 << n8 << "inc:-1" << QList<uint>{a + 3};
    QTest::newRow("u8 inc:0 is unchanged") << "u8" << b8 << n8 << "inc:0" << QList<uint>{a + 4};
    QTest::newRow("u8 =0x80") << "u8" << b8 << n8 << "=0x80" << QList<uint>{a + 2};
    QTest::newRow("i8 =-128") << "i8" << b8 << n8 << "=-128" << QList<uint>{a + 2};
    // A hex value may spell the bit pattern of a signed type, so 0x80 is accepted for i8 although
    // 128 is above its largest value.
    QTest::newRow("i8 =0x80 spells -128") << "i8" << b8 << n8 << "=0x80" << QList<uint>{a + 2};
    QTest::newRow("u8 !=5") << "u8" << b8 << n8 << "!=5" << QList<uint>{a, a + 1, a + 2, a + 3};
    // Ranges include both ends and look at the new bytes alone: 0x00 at a + 1 and 0x7F at a + 3
    // are kept, 0x80 at a + 2 is not.
    QTest::newRow("u8 in 0..0x7F") << "u8" << b8 << n8 << "0..0x7F" << QList<uint>{a, a + 1, a + 3, a + 4};
    QTest::newRow("i8 in -128..0") << "i8" << b8 << n8 << "-128..0" << QList<uint>{a + 1, a + 2};
    // A signed range may cross zero. Of the new values 17, 0, -128, 127 and 5, only 0 and 5 lie
    // inside.
    QTest::newRow("i8 in -5..5") << "i8" << b8 << n8 << "-5..5" << QList<uint>{a + 1, a + 4};

    // Two bytes at every byte, high byte first or last: 00FF→0100 is up in the drive's order,
    // FF00→0001 down as little-endian; FF00→00FF the other way round.
    QTest::newRow("u16 inc at every byte") << "u16" << QByteArray("00FF00") << QByteArray("0100FF") << "inc"
                                           << QList<uint>{a};
    // Three bytes hold two overlapping values. Little-endian, the one at a goes from 0xFF00 to
    // 0x0001 and the one at a + 1 from 0x00FF to 0xFF00, so only the second rises.
    QTest::newRow("u16le inc at every byte") << "u16le" << QByteArray("00FF00") << QByteArray("0100FF") << "inc"
                                             << QList<uint>{a + 1};
    QTest::newRow("u16 inc:1") << "u16" << QByteArray("00FF") << QByteArray("0100") << "inc:1" << QList<uint>{a};
    QTest::newRow("u16le inc:1 wraps") << "u16le" << QByteArray("FFFF") << QByteArray("0000") << "inc:1"
                                       << QList<uint>{a};
    // An empty list is a real expectation: the only slot goes from 32767 to -32768, so nothing may
    // survive. The u16 row below has the same bytes and keeps it.
    QTest::newRow("i16 inc: 0x7FFF to 0x8000 went down") << "i16" << QByteArray("7FFF") << QByteArray("8000") << "inc"
                                                         << QList<uint>{};
    QTest::newRow("u16 inc: 0x7FFF to 0x8000") << "u16" << QByteArray("7FFF") << QByteArray("8000") << "inc"
                                               << QList<uint>{a};
    // The three slots read 0x0000, 0xFE00 (-512) and 0xFFFE (-2). The middle one straddles both
    // values and must not match.
    QTest::newRow("i16le =-2") << "i16le" << QByteArray("0000FEFF") << QByteArray("0000FEFF") << "=-2"
                               << QList<uint>{a + 2};
    QTest::newRow("u16 dec:0x100") << "u16" << QByteArray("1234") << QByteArray("1134") << "dec:0x100"
                                   << QList<uint>{a};

    // Four bytes.
    QTest::newRow("u32le inc:1 wraps") << "u32le" << QByteArray("FFFFFFFF") << QByteArray("00000000") << "inc:1"
                                       << QList<uint>{a};
    QTest::newRow("u32 inc:1 wraps") << "u32" << QByteArray("FFFFFFFF") << QByteArray("00000000") << "inc:1"
                                     << QList<uint>{a};
    QTest::newRow("i32 inc: INT_MAX to INT_MIN went down") << "i32" << QByteArray("7FFFFFFF")
                                                           << QByteArray("80000000") << "inc" << QList<uint>{};
    QTest::newRow("u32 inc: 0x7FFFFFFF to 0x80000000") << "u32" << QByteArray("7FFFFFFF") << QByteArray("80000000")
                                                       << "inc" << QList<uint>{a};
    // In little-endian order these bytes are 0x80000000 and then 0x7FFFFFFF, the smallest and the
    // largest i32. That is a rise, so "dec" keeps nothing and the "inc" row below keeps the slot.
    QTest::newRow("i32le dec") << "i32le" << QByteArray("00000080") << QByteArray("FFFFFF7F") << "dec"
                               << QList<uint>{};
    QTest::newRow("i32le inc") << "i32le" << QByteArray("00000080") << QByteArray("FFFFFF7F") << "inc"
                               << QList<uint>{a};
    // 0x0000FC18 is 64536, and 1000 more is 65536, or 0x00010000. The carry runs through the two
    // low bytes into the third, so adding byte by byte without it would miss the match.
    QTest::newRow("u32le inc:1000 across bytes") << "u32le" << QByteArray("18FC0000") << QByteArray("00000100")
                                                 << "inc:1000" << QList<uint>{a};
    QTest::newRow("i32 in -1..1") << "i32" << QByteArray("FFFFFFFF") << QByteArray("FFFFFFFF") << "-1..1"
                                  << QList<uint>{a};
    // Guards against an unsigned value being compared as signed: 0xFFFFFFFF is 4294967295 here,
    // while the i32 row above reads the same bytes as -1 and matches.
    QTest::newRow("u32 0..1 is no match for 0xFFFFFFFF")
        << "u32" << QByteArray("FFFFFFFF") << QByteArray("FFFFFFFF") << "0..1" << QList<uint>{};
}

// Runs each row as a two-pass scan: "any" takes in the old bytes with every slot as a candidate,
// then the step under test compares the new bytes with them.
void TestChangeScanner::conditions()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, step);
    QFETCH(QList<uint>, kept);
    // The type word is dereferenced unchecked, so a data row must name a type that ParseValueType
    // knows.
    const SValueType valueType = *ParseValueType(type);
    const std::vector<std::uint8_t> first = Bytes(before);
    // The range's end is inclusive, hence the - 1: three bytes cover 0x8000 to 0x8002. The false
    // asks for a slot at every byte, not only at aligned addresses.
    CChangeScanner scanner({kAt, kAt + std::uint32_t(first.size()) - 1, valueType, false});

    QVERIFY(scanner.Apply(SScanStep{}, first));
    // Shows that "any" dropped nothing, so an address missing further down was dropped by the step
    // under test.
    QCOMPARE(scanner.CandidateCount(), std::uint64_t(scanner.SlotCount()));
    QVERIFY(scanner.Apply(Step(step, valueType, false), Bytes(after)));

    QCOMPARE(Addresses(scanner.Candidates()), kept);
    QCOMPARE(scanner.CandidateCount(), std::uint64_t(kept.size()));
    QCOMPARE(scanner.PassCount(), 2);
}

void TestChangeScanner::candidateAddresses_data()
{
    // Which addresses a range offers: a value must lie wholly inside it.
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    QTest::addColumn<QList<uint>>("candidates");

    QTest::newRow("u8 every byte") << "u8" << false << 0x8001u << 0x8003u << QList<uint>{0x8001, 0x8002, 0x8003};
    // The range holds six bytes. A value at 0x8002 ends at 0x8005, the last address, and one at
    // 0x8003 would run past it.
    QTest::newRow("u32 every byte: the last three drop") << "u32le" << false << 0x8000u << 0x8005u
                                                        << QList<uint>{0x8000, 0x8001, 0x8002};
    // Alignment goes by the address itself, not by the distance from the start. 0x8004 is the
    // first multiple of four, and 0x8008 is out because its value would need 0x800B.
    QTest::newRow("u32 aligned from an odd start") << "u32" << true << 0x8001u << 0x800Au << QList<uint>{0x8004};
    // 0x8004 is aligned and inside the range, but its second byte would be at 0x8005.
    QTest::newRow("u16 aligned, odd end") << "i16" << true << 0x8000u << 0x8004u << QList<uint>{0x8000, 0x8002};
    // A range with no slots is still valid: the pass over its three bytes must succeed and give no
    // candidates.
    QTest::newRow("u32 longer than the range") << "u32" << false << 0x8000u << 0x8002u << QList<uint>{};
    // The last value ends at 0xFFFFFFFF. The address after it does not fit 32 bits and would wrap
    // to 0, so a loop or limit computed from it would go wrong.
    QTest::newRow("at the top of the address space") << "u16le" << true << 0xFFFFFFFCu << 0xFFFFFFFFu
                                                     << QList<uint>{0xFFFFFFFC, 0xFFFFFFFE};
}

void TestChangeScanner::candidateAddresses()
{
    QFETCH(QString, type);
    QFETCH(bool, aligned);
    QFETCH(uint, start);
    QFETCH(uint, end);
    QFETCH(QList<uint>, candidates);
    CChangeScanner scanner({start, end, *ParseValueType(type), aligned});

    QCOMPARE(scanner.SlotCount(), std::size_t(candidates.size()));
    // A pass takes one byte for each address of the range, not one for each slot. The fill value
    // does not matter, as "any" keeps every slot.
    QVERIFY(scanner.Apply(SScanStep{}, std::vector<std::uint8_t>(end - start + 1, 0x5A)));
    QCOMPARE(Addresses(scanner.Candidates()), candidates);
}

void TestChangeScanner::firstPassValues()
{
    // A first pass by value; then the values kept for the candidates, old and new.
    const SValueType type = *ParseValueType("i16le");
    CChangeScanner scanner({0x400000, 0x400007, type, true});
    // Little-endian, the four aligned values are -3, 5, 3 and -32767. The range includes its ends,
    // so the first and third stay.
    QVERIFY(scanner.Apply(Step("-3..3", type, true), Bytes("FDFF050003000180")));
    QCOMPARE(Addresses(scanner.Candidates()), (QList<uint>{0x400000, 0x400004}));
    QCOMPARE(scanner.CurrentValue(0x400000), std::optional<std::int64_t>(-3));
    // After a single pass there is no earlier value, which is reported as nullopt and not as 0.
    QCOMPARE(scanner.PreviousValue(0x400000), std::nullopt);

    // The candidates go from -3 to -1 and from 3 to 5, both up by two; the other two values stay
    // as they were.
    QVERIFY(scanner.Apply(Step("inc:2", type, false), Bytes("FFFF050005000180")));
    QCOMPARE(Addresses(scanner.Candidates()), (QList<uint>{0x400000, 0x400004}));
    QCOMPARE(scanner.CurrentValue(0x400000), std::optional<std::int64_t>(-1));
    QCOMPARE(scanner.PreviousValue(0x400000), std::optional<std::int64_t>(-3));
    QCOMPARE(scanner.CurrentValue(0x400004), std::optional<std::int64_t>(5));
    QCOMPARE(scanner.CurrentValue(0x400007), std::nullopt);  // its value would run past the end
}

void TestChangeScanner::manyWords()
{
    // 1,000 bytes at every byte: candidates in several 64-slot words, a word emptied whole,
    // and the last word's slots past the range never counted.
    const SValueType type = *ParseValueType("u8");
    std::vector<std::uint8_t> before(1000, 0);
    CChangeScanner scanner({0x8000, 0x8000 + 999, type, false});
    // A value step may start a scan without an "any" pass before it. The 1,000 slots fill fifteen
    // words and 40 slots of a sixteenth, so a count of whole words would give 1,024.
    QVERIFY(scanner.Apply(Step("=0", type, true), before));
    QCOMPARE(scanner.CandidateCount(), std::uint64_t(1000));

    std::vector<std::uint8_t> after = before;
    QList<uint> expected;
    for (std::uint32_t n = 0; n < 1000; n += 7) {
        // Slots 128 to 191 are the word at index 2. With no change there it becomes empty between
        // words that still hold candidates, and listing must step over it and go on.
        if (n >= 128 && n < 192)
            continue;  // the third word keeps nothing
        after[n] = 1;
        expected << 0x8000 + n;
    }
    QVERIFY(scanner.Apply(Step("changed", type, false), after));
    QCOMPARE(Addresses(scanner.Candidates()), expected);
    // The argument limits how many addresses are returned, lowest first.
    QCOMPARE(Addresses(scanner.Candidates(3)), expected.mid(0, 3));

    // Candidates dropped stay dropped even when they would match again.
    std::vector<std::uint8_t> third(1000, 1);
    QVERIFY(scanner.Apply(Step("unchanged", type, false), third));
    QCOMPARE(Addresses(scanner.Candidates()), expected);
}

// Builds up more passes than the scanner can undo, then goes back as far as it allows and scans on
// from there.
void TestChangeScanner::undoKeepsEightPasses()
{
    const SValueType type = *ParseValueType("u8");
    CChangeScanner scanner({0x8000, 0x800F, type, false});
    QVERIFY(!scanner.CanUndo());
    QVERIFY(scanner.Apply(SScanStep{}, std::vector<std::uint8_t>(16, 0)));
    // Eleven passes each dropping one address; the counts after each.
    std::vector<std::uint64_t> counts{16};
    std::vector<std::uint8_t> bytes(16, 0);
    for (int i = 0; i < 11; ++i) {
        // The bytes changed in earlier rounds stay at 0xEE and their addresses are already
        // dropped, so each pass loses just the one new address: 15 are left after the first, 5
        // after the eleventh.
        bytes[std::size_t(i)] = 0xEE;
        QVERIFY(scanner.Apply(Step("unchanged", type, false), bytes));
        counts.push_back(scanner.CandidateCount());
        QCOMPARE(counts.back(), std::uint64_t(15 - i));
    }
    // The "any" pass counts too: one and eleven make twelve.
    QCOMPARE(scanner.PassCount(), 12);
    for (int i = 0; i < CChangeScanner::UNDO_DEPTH; ++i) {
        QVERIFY(scanner.Undo());
        // The last entry of counts is the state before any undo, so the first undo must give the
        // entry before it: counts[10], which is 6. The eighth gives counts[3], which is 13.
        QCOMPARE(scanner.CandidateCount(), counts[counts.size() - 2 - std::size_t(i)]);
    }
    QVERIFY(!scanner.CanUndo());
    // A refused Undo must leave the scan as it was, which the pass and candidate counts below
    // confirm.
    QVERIFY(!scanner.Undo());
    QCOMPARE(scanner.PassCount(), 4);
    QCOMPARE(scanner.CandidateCount(), std::uint64_t(13));
    // The next pass compares with the bytes of the pass undone to, not the last one read.
    QVERIFY(scanner.Apply(Step("changed", type, false), bytes));
    // After four passes only the first three bytes were 0xEE. The buffer now has eleven, so 0x8003
    // to 0x800A differ. Compared with the last bytes read, nothing would have changed and the list
    // would be empty.
    QCOMPARE(Addresses(scanner.Candidates()),
             (QList<uint>{0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A}));

    scanner.Reset();
    QCOMPARE(scanner.PassCount(), 0);
    QCOMPARE(scanner.CandidateCount(), std::uint64_t(0));
    QVERIFY(scanner.Candidates().empty());
}

void TestChangeScanner::refusedPasses()
{
    const SValueType type = *ParseValueType("u8");
    CChangeScanner scanner({0x8000, 0x8003, type, false});
    QVERIFY(!scanner.Apply(Step("changed", type, false), std::vector<std::uint8_t>(4, 0)));  // nothing to compare with
    QVERIFY(!scanner.Apply(SScanStep{}, std::vector<std::uint8_t>(3, 0)));                  // short read
    // A refused pass is not counted and does not become the base for a comparison, so the scan can
    // still be started with "any" below.
    QCOMPARE(scanner.PassCount(), 0);
    QVERIFY(scanner.Apply(SScanStep{}, std::vector<std::uint8_t>(4, 0)));
    QVERIFY(!scanner.Apply(SScanStep{}, std::vector<std::uint8_t>(4, 0)));  // "any" starts only
    QCOMPARE(scanner.PassCount(), 1);
}

// Pairs each word with its normal form or the exact reason for refusing it, so a change to a
// message's wording must be made here as well.
void TestChangeScanner::stepWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("parsed");  // ScanStepText, or the reason refused

    QTest::newRow("any") << "any" << "u8" << true << "any";
    QTest::newRow("any later") << "any" << "u8" << false << "'any' is for the first pass only";
    // Values are written back in decimal, whatever base they were typed in.
    QTest::newRow("=hex") << "=0x10" << "u16" << true << "=16";
    QTest::newRow("!= first") << "!=1" << "u16" << true << "'!=1' cannot start a scan: give any, =V or V..W";
    QTest::newRow("range first") << "-5..5" << "i8" << true << "-5..5";
    QTest::newRow("range upside down") << "5..1" << "u8" << true << "'5..1': the range's first value is above its last";
    QTest::newRow("range sign on u8") << "-1..1" << "u8" << false << "'-1..1': u8 is unsigned: no '-'";
    QTest::newRow("inc first") << "inc" << "u8" << true << "'inc' cannot start a scan: give any, =V or V..W";
    QTest::newRow("inc:N") << "inc:3" << "u32le" << false << "inc:3";
    // The amount is kept modulo the type's width, so -1 in one byte comes back as 255. Stepping
    // down by 255 is the same as stepping up by 1.
    QTest::newRow("dec:-1 on i8") << "dec:-1" << "i8" << false << "dec:255";
    QTest::newRow("inc:N too big") << "inc:300" << "u8" << false << "'inc:300': 300 does not fit u8 (0 to 255)";
    QTest::newRow("no number") << "=x" << "u8" << false << "'=x': 'x' is no number";
    QTest::newRow("unknown") << "bigger" << "u8" << false << "'bigger' is no scan step";
    QTest::newRow("inc: without N") << "inc:" << "u8" << false << "'inc:': '' is no number";
}

void TestChangeScanner::stepWords()
{
    QFETCH(QString, word);
    QFETCH(QString, type);
    QFETCH(bool, first);
    QFETCH(QString, parsed);
    QString strWhy;
    const std::optional<SScanStep> step = ParseScanStep(word, *ParseValueType(type), first, &strWhy);
    // One comparison covers both outcomes: a word wrongly accepted yields its step text instead of
    // the expected reason, and one wrongly refused yields a reason instead of the text.
    QCOMPARE(step ? ScanStepText(*step) : strWhy, parsed);
}

QTEST_GUILESS_MAIN(TestChangeScanner)
#include "tst_ChangeScanner.moc"
