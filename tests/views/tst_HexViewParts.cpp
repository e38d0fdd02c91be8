// The hex view's small parts without a widget: change marks between two reads, the selection,
// the key map and the numbers at the caret.

#include "views/CaretValues.h"
#include "views/HexChangeTracker.h"
#include "views/HexKeyMap.h"
#include "views/HexSelection.h"

#include <QByteArray>
#include <QTest>

namespace {

// Checks four small pieces of hex view logic by feeding them literal bytes, addresses and key
// codes and comparing the answers with expected values written out by hand. Three of the tests are
// table-driven: a _data slot fills the rows, and the slot of the same name without the suffix runs
// once per row, fetching the cells by column name. The tests that feed bytes hand them over as raw
// pointers into arrays that stay alive in the test. Each run builds its own tracker, selection or
// key action, so nothing carries over between rows or tests.
const std::uint8_t* Data(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// Collects the marks in ascending order, so an expected list must be sorted too. The indexes count
// from the start of the latest read, not from an address.
QList<std::uint32_t> Changed(const CHexChangeTracker& tracker)
{
    QList<std::uint32_t> indexes;
    for (std::uint32_t i = 0; i < tracker.Count(); ++i) {
        if (tracker.IsChanged(i))
            indexes << i;
    }
    return indexes;
}

} // namespace

// Qt Test finds the tests through the private slots, and a column name or type that differs
// between a _data slot and its QFETCH fails at run time, not when compiling.
class CHexViewPartsTest : public QObject
{
    Q_OBJECT

private slots:
    void changeMarks_data();
    void changeMarks();
    void ownWriteIsNoChange();
    void bytesAt();
    void selection();
    void keyMap_data();
    void keyMap();
    void caretValues_data();
    void caretValues();
};

void CHexViewPartsTest::changeMarks_data()
{
    // Two reads of 8 bytes; the second may start elsewhere and may have got fewer bytes.
    QTest::addColumn<uint>("firstAddress");
    // How many of the 8 bytes the read really got. The buffer is always 8 bytes long, so what lies
    // beyond this count must not take part in the comparison.
    QTest::addColumn<int>("firstRead");
    QTest::addColumn<uint>("secondAddress");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("secondRead");
    QTest::addColumn<QList<std::uint32_t>>("changed");  // indexes into the second read

    // Equals what changeMarks() builds for a first read at 0x100, where the low address bytes run
    // from 00 to 07.
    const QByteArray same = QByteArray::fromHex("0001020304050607");
    // Each << adds one cell, so 0x100u << 8 is an address and a count, not a shift. The u suffix
    // matters because the cell type has to match the uint column.
    QTest::newRow("nothing changed") << 0x100u << 8 << 0x100u << same << 8 << QList<std::uint32_t>{};
    QTest::newRow("two bytes changed") << 0x100u << 8 << 0x100u << QByteArray::fromHex("00FF020304050617") << 8
                                       << QList<std::uint32_t>{1, 7};
    // Index 2 is address 0x106, which held 06 and now reads FF. The four AA bytes at 0x108 to
    // 0x10B were not in the first read, so they have nothing to differ from.
    QTest::newRow("scrolled by 4: only the overlap compares")
        << 0x100u << 8 << 0x104u << QByteArray::fromHex("0405FF07AAAAAAAA") << 8 << QList<std::uint32_t>{2};
    // The first read covers 0x104 to 0x10B, so only indexes 4 to 7 overlap, and 04 to 07 match
    // there.
    QTest::newRow("scrolled back: the new bytes are not changed")
        << 0x104u << 8 << 0x100u << QByteArray::fromHex("AAAAAAAA04050607") << 8 << QList<std::uint32_t>{};
    QTest::newRow("far away: nothing in common") << 0x100u << 8 << 0x9000u << same << 8 << QList<std::uint32_t>{};
    // All eight bytes differ from the first buffer, but only the first four were got before, so
    // indexes 4 to 7 stay unmarked.
    QTest::newRow("first read failed half way") << 0x100u << 4 << 0x100u << QByteArray::fromHex("FFFFFFFFFFFFFFFF") << 8
                                                << QList<std::uint32_t>{0, 1, 2, 3};
    // Here the limit is on the new side: the FF bytes at indexes 4 to 7 are in the buffer but were
    // not read.
    QTest::newRow("second read failed half way") << 0x100u << 8 << 0x100u << QByteArray::fromHex("FFFFFFFFFFFFFFFF") << 4
                                                 << QList<std::uint32_t>{0, 1, 2, 3};
    QTest::newRow("first read got nothing") << 0x100u << 0 << 0x100u << QByteArray::fromHex("FFFFFFFFFFFFFFFF") << 8
                                            << QList<std::uint32_t>{};
}

void CHexViewPartsTest::changeMarks()
{
    QFETCH(uint, firstAddress);
    QFETCH(int, firstRead);
    QFETCH(uint, secondAddress);
    QFETCH(QByteArray, second);
    QFETCH(int, secondRead);
    QFETCH(QList<std::uint32_t>, changed);

    // The first read: byte at address a holds a & 0xFF.
    QByteArray first(8, 0);
    // Tying the value to the address makes overlapping bytes agree whatever address a read starts
    // at. From 0x104 the buffer holds 04 to 0B.
    for (int i = 0; i < 8; ++i)
        first[i] = char((firstAddress + i) & 0xFF);
    CHexChangeTracker tracker;
    tracker.Accept(firstAddress, Data(first), 8, std::uint32_t(firstRead));
    QVERIFY(Changed(tracker).isEmpty());  // a first read has nothing to differ from

    tracker.Accept(secondAddress, Data(second), 8, std::uint32_t(secondRead));
    QCOMPARE(Changed(tracker), changed);
    QCOMPARE(tracker.ChangedCount(), std::uint32_t(changed.size()));
    QCOMPARE(tracker.Address(), secondAddress);
    QCOMPARE(tracker.ReadCount(), std::uint32_t(secondRead));

    // The same again: a mark lasts until a read shows the byte unchanged.
    tracker.Accept(secondAddress, Data(second), 8, std::uint32_t(secondRead));
    // The second read has become the one to compare with, so even the bytes just marked now match.
    QVERIFY(Changed(tracker).isEmpty());
}

// A noted write has to count as the byte's last known value, so that reading it back is no
// difference, while a byte that changed by itself still gets its mark.
void CHexViewPartsTest::ownWriteIsNoChange()
{
    const QByteArray before = QByteArray::fromHex("1011121314151617");
    QByteArray after = before;
    after[2] = char(0xAF);  // the user's write
    after[5] = char(0x99);  // the drive's own change
    CHexChangeTracker tracker;
    tracker.Accept(0x8000, Data(before), 8, 8);
    tracker.NoteWrite(0x8002, 0xAF);
    tracker.NoteWrite(0x9000, 0x01);  // not in the read: nothing to note
    // Index 2 went from 12 to AF, but the noted AF matches. Index 5 went from 15 to 99 with no
    // note, so it alone is marked.
    tracker.Accept(0x8000, Data(after), 8, 8);
    QCOMPARE(Changed(tracker), (QList<std::uint32_t>{5}));

    // A write to a byte the last read did not get changes nothing either.
    tracker.Accept(0x8000, Data(after), 8, 4);
    // 0x8006 lies within the 8 bytes asked for but past the 4 that were got. The next full read
    // finds 55 there and has no earlier value to compare it with.
    tracker.NoteWrite(0x8006, 0x55);
    QByteArray later = after;
    later[6] = char(0x55);
    tracker.Accept(0x8000, Data(later), 8, 8);
    QVERIFY(Changed(tracker).isEmpty());
}

void CHexViewPartsTest::bytesAt()
{
    const QByteArray bytes = QByteArray::fromHex("A0A1A2A3A4A5A6A7");
    CHexChangeTracker tracker;
    // Asked for 8 and got 6, so the known bytes are 0x8000 to 0x8005.
    tracker.Accept(0x8000, Data(bytes), 8, 6);
    std::uint8_t out[4] = {};
    QCOMPARE(tracker.BytesAt(0x8001, out, 4), 4u);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 4), QByteArray::fromHex("A1A2A3A4"));
    QCOMPARE(tracker.BytesAt(0x8004, out, 4), 2u);  // the read stopped after 6
    // The start is inside the requested range but just past the last byte got.
    QCOMPARE(tracker.BytesAt(0x8006, out, 4), 0u);
    // One byte before the read gives 0, although the next three addresses are known: the first
    // byte returned must belong to the address asked for.
    QCOMPARE(tracker.BytesAt(0x7FFF, out, 4), 0u);
    QCOMPARE(tracker.BytesAt(0x8003, out, 1), 1u);
    QCOMPARE(out[0], std::uint8_t(0xA3));
}

// One selection object runs through all the steps, so their order matters: each result depends on
// the anchor left by the step before.
void CHexViewPartsTest::selection()
{
    CHexSelection sel;
    QVERIFY(!sel.IsActive());
    QCOMPARE(sel.Size(), 0u);

    // Shift+Right twice from 5, then back past the anchor.
    sel.ExtendTo(5, 6);
    QVERIFY(sel.IsActive());
    QCOMPARE(sel.First(), 5);
    QCOMPARE(sel.Last(), 6);
    sel.ExtendTo(6, 7);
    // The anchor stays at 5 although this call starts from 6, which gives 5 to 7. The first
    // argument sets the anchor only when nothing is selected yet.
    QCOMPARE(sel.Size(), 3u);
    sel.ExtendTo(7, 2);
    // Going past the anchor swaps the ends: 5 becomes the last byte, and 6 and 7 drop out.
    QCOMPARE(sel.First(), 2);
    QCOMPARE(sel.Last(), 5);
    QVERIFY(sel.Contains(5) && sel.Contains(2) && !sel.Contains(6) && !sel.Contains(1));

    // A drag: nothing while it stays on the byte it began on.
    sel.Clear(40);
    QVERIFY(!sel.IsActive());
    QVERIFY(!sel.Contains(40));
    sel.DragTo(40);
    QVERIFY(!sel.IsActive());
    sel.DragTo(20);
    QCOMPARE(sel.First(), 20);
    QCOMPARE(sel.Last(), 40);
    sel.DragTo(40);  // back on the anchor: the one byte stays selected
    // The same DragTo(40) selected nothing before; now the drag has already left its first byte,
    // so the result is one byte and not none.
    QVERIFY(sel.IsActive());
    QCOMPARE(sel.Size(), 1u);
    // Shift then extends from the drag's anchor.
    sel.ExtendTo(40, 44);
    QCOMPARE(sel.First(), 40);
    QCOMPARE(sel.Last(), 44);
}

void CHexViewPartsTest::keyMap_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<ECaretKey>("caretKey");
    QTest::addColumn<bool>("select");

    const int shift = int(Qt::ShiftModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << true << ECaretKey::LineStart << false;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << true << ECaretKey::LineEnd << false;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << true << ECaretKey::RegionStart << false;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << true << ECaretKey::RegionEnd << false;
    // Ctrl chooses the region over the line and Shift only adds selecting. The brackets are needed
    // because << binds tighter than |.
    QTest::newRow("Shift+Ctrl+End") << int(Qt::Key_End) << (ctrl | shift) << true << ECaretKey::RegionEnd << true;
    QTest::newRow("Shift+Home") << int(Qt::Key_Home) << shift << true << ECaretKey::LineStart << true;
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << shift << true << ECaretKey::Left << true;
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << true << ECaretKey::Right << false;
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << shift << true << ECaretKey::Down << true;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << true << ECaretKey::Up << false;
    QTest::newRow("Shift+Page Down") << int(Qt::Key_PageDown) << shift << true << ECaretKey::PageDown << true;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << true << ECaretKey::PageUp << false;
    // In the unmapped rows the last two cells are not compared, since keyMap() returns before it
    // looks at them.
    QTest::newRow("a digit") << int(Qt::Key_5) << 0 << false << ECaretKey::Left << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << false << ECaretKey::Left << false;
    // Pressing Shift sends a key event of its own, which must not count as a caret move.
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << shift << false << ECaretKey::Left << false;
}

void CHexViewPartsTest::keyMap()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, mapped);
    QFETCH(ECaretKey, caretKey);
    QFETCH(bool, select);
    SHexKey action;
    QCOMPARE(MapHexKey(key, Qt::KeyboardModifiers(modifiers), action), mapped);
    if (!mapped)
        return;
    QCOMPARE(action.nKey, caretKey);
    QCOMPARE(action.bSelect, select);
}

void CHexViewPartsTest::caretValues_data()
{
    QTest::addColumn<QByteArray>("bytes");  // from the caret on, as far as known
    QTest::addColumn<QStringList>("rows");  // u8, s8, u16, s16, u32, s32: "LE BE"

    // Shown in place of a value when fewer bytes are known than its width needs.
    const QString d = QStringLiteral("\u2014");
    // The bytes 01 02 give 0x0201 = 513 in LE and 0x0102 = 258 in BE.
    QTest::newRow("small positive") << QByteArray::fromHex("01020304")
                                    << QStringList{"1", "1", "513 258", "513 258", "67305985 16909060",
                                                   "67305985 16909060"};
    QTest::newRow("all ones") << QByteArray::fromHex("FFFFFFFF")
                              << QStringList{"255", "-1", "65535 65535", "-1 -1", "4294967295 4294967295", "-1 -1"};
    // As 16 bits in LE this is 0x8000, so s16 is negative; as 32 bits it is 0x00008000, so s32
    // stays positive.
    QTest::newRow("sign bit only in the high byte")
        << QByteArray::fromHex("00800000")
        << QStringList{"0", "0", "32768 128", "-32768 128", "32768 8388608", "32768 8388608"};
    // LE reads 0x8000007F, negative as s32, while BE reads 0x7F000080, which is positive.
    QTest::newRow("sign bits differ by order")
        << QByteArray::fromHex("7F000080")
        << QStringList{"127", "127", "127 32512", "127 32512", "2147483775 2130706560", "-2147483521 2130706560"};
    QTest::newRow("most negative") << QByteArray::fromHex("00000080")
                                   << QStringList{"0", "0", "0 0", "0 0", "2147483648 128", "-2147483648 128"};
    QTest::newRow("s8 boundary") << QByteArray::fromHex("80")
                                 << QStringList{"128", "-128", d + " " + d, d + " " + d, d + " " + d, d + " " + d};
    // FE FF gives 0xFFFE or 0xFEFF, hence -2 and -257. The third byte is not enough for a 32-bit
    // value.
    QTest::newRow("three bytes: no 32-bit value")
        << QByteArray::fromHex("FEFF01")
        << QStringList{"254", "-2", "65534 65279", "-2 -257", d + " " + d, d + " " + d};
    QTest::newRow("nothing read") << QByteArray()
                                  << QStringList{d, d, d + " " + d, d + " " + d, d + " " + d, d + " " + d};
}

void CHexViewPartsTest::caretValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    const QString text = FormatCaretValues(0x400013, Data(bytes), int(bytes.size()));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("Address 00400013"));
    QCOMPARE(lines[1].simplified(), QStringLiteral("LE BE"));
    const QStringList labels{"u8", "s8", "u16", "s16", "u32", "s32"};
    for (int i = 0; i < labels.size(); ++i) {
        // Collapsing the padding compares the values alone; the alignment is checked separately
        // below.
        QStringList cells = lines[2 + i].simplified().split(QLatin1Char(' '));
        QCOMPARE(cells.takeFirst(), labels[i]);
        QCOMPARE(cells.join(QLatin1Char(' ')), rows[i]);
    }
    // The columns line up: each BE value starts under "BE".
    const int nBe = int(lines[1].indexOf(QLatin1String("BE")));
    // Starts at the u16 row, since u8 and s8 have a single value and no BE column.
    for (int i = 4; i < 8; ++i)
        QVERIFY2(lines[i].at(nBe - 1) == QLatin1Char(' ') && lines[i].at(nBe) != QLatin1Char(' '),
                 qPrintable(lines[i]));
}

// None of these tests needs an application object, so this main creates none.
QTEST_APPLESS_MAIN(CHexViewPartsTest)
#include "tst_HexViewParts.moc"
