// Typing over bytes without a widget: which byte goes where, what is held, what a failed
// write leaves behind.

#include "views/HexCaretEditor.h"

#include <QTest>

using EStep = CHexCaretEditor::EStep;

// Qt Test runs each `_data` slot first and then the slot of the same name once per row. Each slot
// builds its own editor, so a digit held in one row can't leak into the next.
class CHexCaretEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void hexDigit_data();
    void hexDigit();
    void typing_data();
    void typing();
    void dropForgetsTheHighDigit();
    void written_data();
    void written();
    void writtenWithoutATypedByteNotesNothing();
    void shownWhileADigitIsHeld_data();
    void shownWhileADigitIsHeld();
    void textColumn_data();
    void textColumn();
};

void CHexCaretEditorTest::hexDigit_data()
{
    QTest::addColumn<QChar>("ch");
    QTest::addColumn<bool>("isDigit");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << QChar(u'0') << true << 0;
    QTest::newRow("9") << QChar(u'9') << true << 9;
    QTest::newRow("A") << QChar(u'A') << true << 10;
    QTest::newRow("f") << QChar(u'f') << true << 15;
    QTest::newRow("F") << QChar(u'F') << true << 15;
    // The refused characters sit right beside the accepted ranges, so a range check that is off by
    // one shows here. Their value column is a filler that hexDigit() doesn't read.
    QTest::newRow("G") << QChar(u'G') << false << 0;
    QTest::newRow("g") << QChar(u'g') << false << 0;
    QTest::newRow("/ (before 0)") << QChar(u'/') << false << 0;
    QTest::newRow(": (after 9)") << QChar(u':') << false << 0;
    QTest::newRow("@ (before A)") << QChar(u'@') << false << 0;
    QTest::newRow("space") << QChar(u' ') << false << 0;
    // Fullwidth digits are digits to Unicode, not to a hex byte.
    QTest::newRow("fullwidth 1") << QChar(u'\uFF11') << false << 0;
    QTest::newRow("fullwidth A") << QChar(u'\uFF21') << false << 0;
}

void CHexCaretEditorTest::hexDigit()
{
    QFETCH(QChar, ch);
    QFETCH(bool, isDigit);
    QFETCH(int, value);
    // 0xEE lies outside 0 to 15, so a HexDigit() that returned true without storing a digit would
    // fail the value check. For refused characters the output is left unchecked.
    std::uint8_t byDigit = 0xEE;
    QCOMPARE(CHexCaretEditor::HexDigit(ch, byDigit), isDigit);
    if (isDigit)
        QCOMPARE(int(byDigit), value);
}

// Characters typed in turn, the caret at 0x20 + the number of bytes written so far; the
// writes they ask for as "offset=value" and the digits held at the end.
void CHexCaretEditorTest::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("nibble");
    QTest::newRow("one digit is held") << "4" << QStringList() << 1;
    QTest::newRow("two digits write a byte") << "4f" << QStringList{"32=4f"} << 0;
    QTest::newRow("upper case") << "A5" << QStringList{"32=a5"} << 0;
    // arg() with field width 0 does not pad, so byte 0x00 appears as "0" and not "00" in the
    // expected text.
    QTest::newRow("00") << "00" << QStringList{"32=0"} << 0;
    QTest::newRow("ff") << "ff" << QStringList{"32=ff"} << 0;
    QTest::newRow("three digits: one byte, one held") << "123" << QStringList{"32=12"} << 1;
    QTest::newRow("four digits: two bytes") << "1234" << QStringList{"32=12", "33=34"} << 0;
    // The 4 stays held across the blank, x and dash, and F then completes 0x4F. An ignored
    // character must neither drop the held digit nor move the caret.
    QTest::newRow("others between digits are ignored") << "4 x-F" << QStringList{"32=4f"} << 0;
    QTest::newRow("only others") << "xyz!" << QStringList() << 0;
}

void CHexCaretEditorTest::typing()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, writes);
    QFETCH(int, nibble);
    CHexCaretEditor editor;
    QStringList got;
    // The editor is told the caret with each character, so the loop keeps it here and moves it
    // only by what Written() returns.
    std::int32_t nCaret = 32;
    for (const QChar ch : keys) {
        const CHexCaretEditor::STyped typed = editor.Type(ch, nCaret);
        std::uint8_t byDigit = 0;
        const bool bDigit = CHexCaretEditor::HexDigit(ch, byDigit);
        if (!bDigit) {
            QCOMPARE(typed.nStep, EStep::Ignored);
            continue;
        }
        // A hex digit has to be either held or turned into a write. This is checked apart from the
        // lists, where a lost digit could be harder to place.
        QVERIFY(typed.nStep != EStep::Ignored);
        if (typed.nStep == EStep::Write) {
            got << QStringLiteral("%1=%2").arg(typed.nOffset).arg(typed.byValue, 0, 16);
            // Written() ends the byte before the next digit is typed. With "1234" the first byte
            // goes to 32, the delta moves the caret, and the second goes to 33.
            nCaret += editor.Written(true).nCaretDelta;
        }
    }
    QCOMPARE(got, writes);
    QCOMPARE(int(editor.Nibble()), nibble);
}

void CHexCaretEditorTest::dropForgetsTheHighDigit()
{
    CHexCaretEditor editor;
    // The first digit is typed at 5 and the later ones at 6. A 7 that survived Drop() would turn
    // the following 2 into a write of 0x72 instead of a held digit.
    QCOMPARE(editor.Type(u'7', 5).nStep, EStep::Held);
    editor.Drop();
    QCOMPARE(editor.Nibble(), 0u);
    // The next two digits make a byte of their own, at the caret where the second was typed.
    QCOMPARE(editor.Type(u'2', 6).nStep, EStep::Held);
    const CHexCaretEditor::STyped typed = editor.Type(u'3', 6);
    QCOMPARE(typed.nStep, EStep::Write);
    QCOMPARE(typed.nOffset, 6);
    QCOMPARE(int(typed.byValue), 0x23);
}

void CHexCaretEditorTest::written_data()
{
    QTest::addColumn<bool>("reached");
    QTest::newRow("reached the drive") << true;
    QTest::newRow("failed") << false;
}

void CHexCaretEditorTest::written()
{
    QFETCH(bool, reached);
    CHexCaretEditor editor;
    // The two digits are given different carets on purpose. The byte belongs to the caret of the
    // second, which is why offset 41 is expected below and not 40.
    editor.Type(u'9', 40);
    editor.Type(u'c', 41);
    const CHexCaretEditor::SWritten written = editor.Written(reached);
    // Only a byte the drive took is remembered as the user's own; the caret steps on anyway.
    QCOMPARE(written.bNoteWrite, reached);
    // Offset and value are checked only when the write is to be noted; after a failed write they
    // carry no promise.
    if (reached) {
        QCOMPARE(written.nOffset, 41);
        QCOMPARE(int(written.byValue), 0x9C);
    }
    QCOMPARE(written.nCaretDelta, CHexCaretEditor::CARET_STEP);
    QCOMPARE(editor.Nibble(), 0u);
    // Nothing of the failed byte comes back: the next digit starts a new byte.
    QCOMPARE(editor.Type(u'1', 42).nStep, EStep::Held);
    const CHexCaretEditor::STyped next = editor.Type(u'0', 42);
    QCOMPARE(int(next.byValue), 0x10);
}

void CHexCaretEditorTest::writtenWithoutATypedByteNotesNothing()
{
    CHexCaretEditor editor;
    // With no finished byte waiting, Written() has nothing to note, even when told that the write
    // succeeded.
    QVERIFY(!editor.Written(true).bNoteWrite);
    editor.Type(u'5', 0);
    editor.Type(u'5', 0);
    QVERIFY(editor.Written(true).bNoteWrite);
    QVERIFY(!editor.Written(true).bNoteWrite);  // once only
}

void CHexCaretEditorTest::shownWhileADigitIsHeld_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("old");    // the byte as last read
    QTest::addColumn<int>("shown");
    QTest::newRow("nothing typed: the byte as read") << "" << 0x12 << 0x12;
    QTest::newRow("first digit over the old low digit") << "4" << 0x12 << 0x42;
    QTest::newRow("f over 00") << "f" << 0x00 << 0xF0;
    QTest::newRow("0 over ff") << "0" << 0xFF << 0x0F;
    // After 4 and 2 no digit is held, so Shown() returns the 0x12 it is given. It doesn't put the
    // typed 0x42 in its place.
    QTest::newRow("a byte made: the byte as read again") << "42" << 0x12 << 0x12;
    // 4 and 2 make a byte, then c is held: its 0xC replaces the high digit of 0x3D and the low
    // digit D stays, giving 0xCD.
    QTest::newRow("three digits: the third held") << "42c" << 0x3D << 0xCD;
}

void CHexCaretEditorTest::shownWhileADigitIsHeld()
{
    QFETCH(QString, keys);
    QFETCH(int, old);
    QFETCH(int, shown);
    CHexCaretEditor editor;
    for (const QChar ch : keys) {
        if (editor.Type(ch, 0).nStep == EStep::Write)
            editor.Written(true);
    }
    QCOMPARE(int(editor.Shown(std::uint8_t(old))), shown);
}

// Characters typed in the text column, the caret at 0x10 + the bytes written so far.
void CHexCaretEditorTest::textColumn_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("writes");  // "offset=value"
    QTest::newRow("letters") << "Hi" << QStringList{"16=48", "17=69"};
    QTest::newRow("blank and tilde, the ends of printable ASCII") << " ~" << QStringList{"16=20", "17=7e"};
    QTest::newRow("hex digits are characters here") << "4f" << QStringList{"16=34", "17=66"};
    // 0x1F and 0x7F are the direct neighbours of the accepted range 0x20 to 0x7E, so both of its
    // limits are tested from outside as well.
    QTest::newRow("control characters ignored") << QStringLiteral("\t\x7f\x1f") << QStringList();
    QTest::newRow("beyond ASCII ignored") << QStringLiteral("\u00e9\u00a0\u20ac") << QStringList();
    // The ignored character takes no place: a goes to 16 and b to 17, not 18.
    QTest::newRow("between ignored ones") << QStringLiteral("a\u00e9b") << QStringList{"16=61", "17=62"};
}

void CHexCaretEditorTest::textColumn()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, writes);
    CHexCaretEditor editor;
    QStringList got;
    std::int32_t nCaret = 16;
    for (const QChar ch : keys) {
        const CHexCaretEditor::STyped typed = editor.TypeText(ch, nCaret);
        if (typed.nStep == EStep::Ignored)
            continue;
        QCOMPARE(typed.nStep, EStep::Write);  // never held: one key, one byte
        got << QStringLiteral("%1=%2").arg(typed.nOffset).arg(typed.byValue, 0, 16);
        const CHexCaretEditor::SWritten written = editor.Written(true);
        QVERIFY(written.bNoteWrite);
        QCOMPARE(written.byValue, typed.byValue);
        nCaret += written.nCaretDelta;
    }
    QCOMPARE(got, writes);
    // Typing "4f" as text must not leave a high digit behind that a later Type() would pick up.
    QCOMPARE(editor.Nibble(), 0u);
}

// The editor needs neither widgets nor an event loop, so no application object is created. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(CHexCaretEditorTest)
#include "tst_HexCaretEditor.moc"
