// The hex view on the simulated adapter: typing over bytes, keys with modifiers, a failed
// write, focus and the caret keys.

#include "HexViewFixture.h"

#include "platform/NumEdit.h"
#include "res/DialogTemplates.h"
#include "usb/SharedController.h"
#include "views/DriveGotoDlg.h"

#include "views/CaretValues.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Plays scripted input into a live hex view, as key, mouse, wheel and focus events, and checks
// what comes out at both ends: the commands logged by the simulated adapter, and the view's caret,
// held digit, selection, pixels and reported messages. Data rows hold the scripts as short step
// strings; typing() and navigationKeys() interpret their own, while textColumnTyping() and
// romRefusesTyping() share Step(). The tests that count commands settle the view first and then
// clear the adapter's log, in that order, so that traffic from opening the view is not taken for
// the result of a step.
class CHexViewTypingTest : public QObject, private CHexViewFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every data row, not just once per test function,
    // so a row cannot build on what the row before it did.
    void init() { InitFixture(); }
    void cleanup() { CleanupFixture(); }

    // Qt Test finds the rows of a test by name: typing_data() feeds typing(). Rename the two
    // together, or the test runs without its rows and QFETCH fails.
    void typing_data();
    void typing();
    void keysWithModifiers_data();
    void keysWithModifiers();
    void usbFailureWhileTyping();
    void firstDigitShowsAtOnce();
    void textColumnTyping_data();
    void textColumnTyping();
    void romRefusesTyping_data();
    void romRefusesTyping();
    void focusRereadsAndHidesCaret();
    void navigationKeys_data();
    void navigationKeys();

private:
    // A step of a typing row: "<click hex|text ROW BYTE>", "<Tab>", "<Backtab>", "<U+XXXX>"
    // (one key with that text), or text typed key by key.
    void Step(const QString& step);
};

// Plays one step and, for a click, checks where the caret landed. By default a failing QCOMPARE in
// here marks the test as failed but returns only from Step(), so the caller goes on with its next
// step.
void CHexViewTypingTest::Step(const QString& step)
{
    const CHexViewLayout& layout = m_pView->Layout();
    if (step.startsWith("<click ")) {
        // Cuts off the seven characters of "<click " and the closing ">": "<click text 1 3>" has
        // 16 characters, so mid(7, 8) gives "text 1 3".
        const QStringList parts = step.mid(7, step.size() - 8).split(' ');
        const int row = parts[1].toInt();
        const int b = parts[2].toInt();
        const QRect rc = parts[0] == "text" ? CharCell(row, b) : HexCell(row, b);
        QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, rc.center());
        // ROW counts from the top of the window, so the first visible line is added: row 1, byte 3
        // of an unscrolled view is 0x13.
        QCOMPARE(layout.Caret(), int(layout.FirstLine() + row) * 16 + b);
    } else if (step == "<Tab>") {
        QTest::keyClick(m_pView, Qt::Key_Tab);
    } else if (step == "<Backtab>") {
        QTest::keyClick(m_pView, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (step.startsWith("<U+")) {
        // The four characters after "<U+" are read as hex, so the code needs exactly four digits:
        // "<U+00E9>" gives the character 0xE9.
        const QString text(QChar(char16_t(step.mid(3, 4).toUShort(nullptr, 16))));
        // Built by hand with Key_unknown, so that the text is all the view has to go by.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(m_pView, &press);
    } else {
        QTest::keyClicks(m_pView, step);
    }
}

// Each row must end in exactly one write. The rows that drop a held digit rely on this: in "1",
// "<Home>", "2", "3" a digit that survived would pair with the 2 and write 0x12, where the row
// expects 0x23. Every row but the last leaves the caret one byte past the write.
void CHexViewTypingTest::typing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("offset");  // where the one byte is written
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("caret");   // afterwards

    // The first digit is the high half: A and F make 0xAF on byte 0, and the caret moves to byte
    // 1.
    QTest::newRow("a then f") << QStringList{"a", "f"} << 0 << 0xAF << 1;
    QTest::newRow("upper case") << QStringList{"A", "F"} << 0 << 0xAF << 1;
    // Keys that are no hex digits are not only ignored, they also leave the held "a" in place for
    // the "f".
    QTest::newRow("g and blank ignored") << QStringList{"a", "g", " ", "f"} << 0 << 0xAF << 1;
    QTest::newRow("Home drops a held digit")
        << QStringList{"<Right>", "<Right>", "1", "<Home>", "2", "3"} << 0 << 0x23 << 1;
    // Down puts the caret on 16 and End on 31. After the write it moves to 32, the first byte of
    // the next line.
    QTest::newRow("End drops a held digit") << QStringList{"<Down>", "1", "<End>", "4", "5"} << 31 << 0x45 << 32;
    QTest::newRow("digit, arrow") << QStringList{"1", "<Down>", "5", "6"} << 16 << 0x56 << 17;
    // The view is already at the top, so neither this step nor the wheel notch of the next row can
    // scroll it. The attempt alone drops the digit, and the caret stays on byte 0.
    QTest::newRow("digit, scroll bar") << QStringList{"1", "<scroll>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("digit, wheel") << QStringList{"1", "<wheel>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("digit, click") << QStringList{"1", "<click byte 2>", "5", "6"} << 2 << 0x56 << 3;
    QTest::newRow("digit, focus change") << QStringList{"1", "<refocus>", "5", "6"} << 0 << 0x56 << 1;
    // Sixteen steps to the right lead from byte 0 to byte 16, the start of the second line.
    QTest::newRow("right wraps at the line end")
        << QStringList{"<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>",
                       "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "9", "9"}
        << 16 << 0x99 << 17;
    // Clicks: "<click COLUMN ROW [CHAR]>" on a row of the window.
    QTest::newRow("click on the address column: the line's first byte")
        << QStringList{"<Down>", "<Right>", "<click address 3>", "1", "2"} << 48 << 0x12 << 49;
    // A click on the text column types characters there; Tab brings the digits back to the byte.
    QTest::newRow("click on the text column: the byte of that character")
        << QStringList{"<Down>", "<Right>", "<click text 3 5>", "<Tab>", "1", "2"} << 53 << 0x12 << 54;
    // Row 2, character 15 is byte 2 * 16 + 15 = 47. Tab changes the column but not the byte, so
    // the digits land there.
    QTest::newRow("click on the text column's last character")
        << QStringList{"<click text 2 15>", "<Tab>", "1", "2"} << 47 << 0x12 << 48;
    QTest::newRow("click right of the text: caret stays")
        << QStringList{"<Down>", "<Right>", "<click margin 3>", "1", "2"} << 17 << 0x12 << 18;
    QTest::newRow("click between the hex groups: caret stays")
        << QStringList{"<Down>", "<Right>", "<click separator 3>", "1", "2"} << 17 << 0x12 << 18;
    // A click that hits no byte leaves the caret alone but still drops the digit: the result is
    // 0x56, not 0x15.
    QTest::newRow("digit, click in the margin drops it")
        << QStringList{"1", "<click margin 0>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("click on the text column far down")
        << QStringList{"<top line 0x50>", "<click text 0 3>", "<Tab>", "a", "b"} << 0x503 << 0xAB << 0x504;
    QTest::newRow("typing brings a caret above the page back")
        << QStringList{"<Down>", "<Right>", "<wheel down>", "<wheel down>", "1", "2"} << 17 << 0x12 << 18;
    QTest::newRow("typing brings a caret below the page back")
        << QStringList{"<top line 0x50>", "<click hex 9 4>", "<wheel>", "3", "4"} << 0x594 << 0x34 << 0x595;
    // The region ends at 0x7FFF, so the caret has nowhere to go after the write and stays on the
    // byte.
    QTest::newRow("two digits on the last byte") << QStringList{"<last byte>", "7", "e"} << 0x7FFF << 0x7E << 0x7FFF;
}

void CHexViewTypingTest::typing()
{
    QFETCH(QStringList, steps);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(int, caret);

    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.LineHeight());
    // Ten whole lines and five pixels of an eleventh, so that a partly visible line is there and
    // must not count as part of the page.
    SetViewportHeight(10 * lh + 5);
    QVERIFY(Activate());
    QVERIFY(m_pView->IsCaretShown());
    Settle();
    m_pAdapter->ClearLog();
    const int x0 = layout.LineLeft();  // where a line starts, right of the margin
    const QPoint ptByte2(x0 + int(layout.Metrics().nHex1Left + 2 * layout.Metrics().nByteStride + 1), 2);

    // A step without a branch of its own is typed character by character in the last branch. A new
    // step name therefore needs its branch here, as "<Left>" would otherwise be sent as the text
    // "<Left>".
    for (const QString& step : steps) {
        if (step == "<Down>")
            QTest::keyClick(m_pView, Qt::Key_Down);
        else if (step == "<Right>")
            QTest::keyClick(m_pView, Qt::Key_Right);
        else if (step == "<Home>")
            QTest::keyClick(m_pView, Qt::Key_Home);
        else if (step == "<End>")
            QTest::keyClick(m_pView, Qt::Key_End);
        else if (step == "<Tab>")
            QTest::keyClick(m_pView, Qt::Key_Tab);
        else if (step == "<scroll>")
            m_pView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (step == "<wheel>") {
            // An angle delta of 120 is one notch of a usual wheel, away from the user, which
            // scrolls up. It goes to the viewport because that is where a scroll area gets its
            // wheel events.
            QWheelEvent wheel(QPointF(5, 5), m_pView->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pView->viewport(), &wheel);
        } else if (step == "<click byte 2>") {
            // This branch has to come before the general "<click " one, whose prefix matches this
            // step too but which knows no column called "byte".
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, ptByte2);
            QCOMPARE(layout.Caret(), 2);
            QVERIFY(m_pView->IsCaretShown());
        } else if (step.startsWith("<click ")) {
            const QStringList parts = step.mid(7, step.size() - 8).split(' ');
            const QString column = parts[0];
            const int row = parts[1].toInt();
            // The third part may be left out: value(2) is then an empty string and toInt() makes
            // it 0. That is why a click on the address column expects the line's first byte, 3 *
            // 16 = 48 for row 3.
            const int col = parts.value(2).toInt();
            // The "hex" column is worked out from the left edge of the first group, so it holds
            // for bytes 0 to 7 only. Bytes 8 to 15 start at nHex2Left, as "<last byte>" does it.
            int x = x0;
            if (column == "address")
                x += 3;
            else if (column == "hex")
                x += int(layout.Metrics().nHex1Left + col * layout.Metrics().nByteStride + 1);
            else if (column == "separator")
                x += int(layout.Metrics().nHex1Right + layout.Metrics().nByteStride / 2);
            else if (column == "text")
                x += int(layout.Metrics().nTextLeft + col * layout.Metrics().nCharWidth + layout.Metrics().nCharWidth / 2);
            else if (column == "margin")
                x += int(layout.Metrics().nLineWidth + 5);
            // The margin lies beyond the line's full width, so a viewport that is too narrow would
            // put the click outside the widget and the row would prove nothing.
            QVERIFY(x < m_pView->viewport()->width());
            const int nCaretBefore = layout.Caret();
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, QPoint(x, row * lh + 2));
            const int nLine = int(layout.FirstLine()) + row;
            if (column == "margin" || column == "separator")
                QCOMPARE(layout.Caret(), nCaretBefore);
            else
                QCOMPARE(layout.Caret(), nLine * 16 + col);
            // Whatever column was hit, a click ends the digit being typed.
            QCOMPARE(m_pView->Nibble(), 0u);
            QRect rcCaret;
            // After scrolling the caret may be off the page. It has to be shown exactly when the
            // layout has a place for it in the window.
            QCOMPARE(m_pView->IsCaretShown(), layout.CaretPlacement(rcCaret));
        } else if (step == "<top line 0x50>") {
            // The scroll bar counts pixels, not lines, hence the line height as a factor.
            m_pView->verticalScrollBar()->setSliderPosition(0x50 * lh);
            QCOMPARE(layout.FirstLine(), 0x50u);
        } else if (step == "<wheel down>") {
            QWheelEvent wheel(QPointF(5, 5), m_pView->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pView->viewport(), &wheel);
        } else if (step == "<refocus>") {
            // Caret and focus are compared without waiting: the caret has to go and come back
            // within the focus events themselves.
            m_pView->clearFocus();
            QVERIFY(!m_pView->IsCaretShown());
            m_pView->setFocus();
            QVERIFY(m_pView->IsCaretShown());
        } else if (step == "<last byte>") {
            m_pView->verticalScrollBar()->setSliderPosition(m_pView->verticalScrollBar()->maximum());
            // Scrolled to the end, the last whole row of the page is the region's last line. Byte
            // 15 is the eighth of the second group, so its index there is 7.
            const int y = int(layout.PageLines() - 1) * lh + 2;
            const int x = x0 + int(layout.Metrics().nHex2Left + 7 * layout.Metrics().nByteStride + 1);
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, QPoint(x, y));
            QCOMPARE(layout.Caret(), 0x7FFF);
        } else {
            QTest::keyClicks(m_pView, step);
        }
        // Nothing reaches the drive until the second digit.
        if (m_pView->Nibble() == 1)
            QVERIFY(Writes().isEmpty());
    }

    const QList<SSimCommand> writes = Writes();
    // Exactly one write, whose parameters are address, value and byte count. The drive's memory is
    // checked as well, since the command could be logged without taking effect.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].nParam[0], RAM_BASE + std::uint32_t(offset));
    QCOMPARE(writes[0].nParam[1], std::uint32_t(value));
    QCOMPARE(writes[0].nParam[2], 1u);
    QCOMPARE(m_pAdapter->DriveByte(RAM_BASE + offset), std::uint8_t(value));
    QCOMPARE(layout.Caret(), caret);
    QCOMPARE(m_pView->Nibble(), 0u);
    // The byte written is on screen.
    const std::uint32_t nLine = std::uint32_t(offset) / 16;
    QVERIFY(nLine >= layout.FirstLine() && nLine < layout.FirstLine() + layout.PageLines());
    // The repaint reads the line back after the write.
    QTRY_VERIFY(m_pAdapter->Commands().back().nCode == 1001);
    QVERIFY(m_pLog->m_messages.isEmpty());
}

void CHexViewTypingTest::keysWithModifiers_data()
{
    // Each key as "Modifier+...+text", the text being what the platform hands over with it.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("value");  // the byte written at offset 0; -1: nothing written

    QTest::newRow("Alt+B, Alt+C") << QStringList{"Alt+b", "Alt+c"} << -1;
    QTest::newRow("Ctrl+1, Meta+3") << QStringList{"Ctrl+1", "Meta+3"} << -1;
    QTest::newRow("Ctrl+Shift+A, Ctrl+Shift+F") << QStringList{"Ctrl+Shift+A", "Ctrl+Shift+F"} << -1;
    QTest::newRow("Ctrl+Alt+4, Meta+Shift+2") << QStringList{"Ctrl+Alt+4", "Meta+Shift+2"} << -1;
    // Alt+f neither completes the byte as 0x1F nor drops the held 1: the 3 still makes it 0x13.
    QTest::newRow("a shortcut is no second digit") << QStringList{"1", "Alt+f", "3"} << 0x13;
    QTest::newRow("Shift still types") << QStringList{"Shift+A", "Shift+f"} << 0xAF;
    // Qt marks keys of the numeric pad with a modifier as well, so a plain test for "no modifiers"
    // would refuse these digits.
    QTest::newRow("keypad digits type") << QStringList{"Keypad+4", "Keypad+2"} << 0x42;
}

void CHexViewTypingTest::keysWithModifiers()
{
    QFETCH(QStringList, keys);
    QFETCH(int, value);

    QVERIFY(MakeView());
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();

    for (const QString& key : keys) {
        // The last part is the text and the parts before it are modifiers, so "Ctrl+Shift+A" gives
        // the text "A" with two modifiers.
        QStringList parts = key.split('+');
        const QString text = parts.takeLast();
        Qt::KeyboardModifiers modifiers;
        for (const QString& part : parts) {
            if (part == "Alt")
                modifiers |= Qt::AltModifier;
            else if (part == "Ctrl")
                modifiers |= Qt::ControlModifier;
            else if (part == "Meta")
                modifiers |= Qt::MetaModifier;
            else if (part == "Shift")
                modifiers |= Qt::ShiftModifier;
            else if (part == "Keypad")
                modifiers |= Qt::KeypadModifier;
        }
        // For letters and digits the Qt key code equals the upper-case character, so "b" becomes
        // Key_B.
        const auto nKey = Qt::Key(text.toUpper().at(0).unicode());
        // Sent by hand instead of with keyClick(), because the accepted flag of this very event is
        // read afterwards.
        QKeyEvent press(QEvent::KeyPress, nKey, modifiers, text);
        QApplication::sendEvent(m_pView, &press);
        QKeyEvent release(QEvent::KeyRelease, nKey, modifiers, text);
        QApplication::sendEvent(m_pView, &release);
        // What is not typing goes on to shortcuts and menus.
        const bool bTyping = !(modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
        // QApplication offers a press that a widget ignores to its parents. If it is still not
        // accepted here, neither the view nor a parent has taken it.
        QVERIFY2(press.isAccepted() == bTyping, qPrintable(key));
    }

    const QList<SSimCommand> writes = Writes();
    if (value < 0) {
        QVERIFY(writes.isEmpty());
        // A refused shortcut must not leave a digit behind either, or the next real digit would
        // complete a byte nobody typed.
        QCOMPARE(m_pView->Nibble(), 0u);
        QCOMPARE(m_pView->Layout().Caret(), 0);
        return;
    }
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].nParam[0], RAM_BASE);
    QCOMPARE(writes[0].nParam[1], std::uint32_t(value));
    QCOMPARE(m_pView->Layout().Caret(), 1);
}

// A failed write closes the link and is reported, but does not hold up typing: the caret moves on
// as after a good write, and so it does for each later byte that cannot be sent.
void CHexViewTypingTest::usbFailureWhileTyping()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();

    // One digit alone neither writes nor repaints.
    QTest::keyClicks(m_pView, "4");
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));

    // Armed only now, after the first digit, so that the fault meets the write that the second
    // digit starts.
    m_pBus->ArmFault(ESimFault::Fail, 2);  // the second preamble write
    QTest::keyClicks(m_pView, "2");
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QVERIFY(!m_pLink->Get()->IsOpen());
    QCOMPARE(m_pView->Layout().Caret(), 1);  // typing goes on

    // With the link closed every finished byte reports again; nothing is sent.
    m_pAdapter->ClearLog();
    QTest::keyClicks(m_pView, "5a");
    // Two messages from the first failure and two from this byte; mid(2) skips the first pair.
    QTRY_COMPARE(m_pLog->m_messages.size(), 4);
    QCOMPARE(m_pLog->m_messages.mid(2), UsbFailureMessages());
    QCOMPARE(m_pView->Layout().Caret(), 2);
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
}

// Compares the window with a reference picture drawn for the expected bytes. Shapes and colours
// are checked apart, because the pending digit has the same glyph as in the reference but another
// colour.
void CHexViewTypingTest::firstDigitShowsAtOnce()
{
    QVERIFY(MakeView());
    const int lh = int(m_pView->Layout().LineHeight());
    SetViewportHeight(10 * lh);
    QVERIFY(Activate());
    m_pAdapter->SetDriveBytes(RAM_BASE, {0x12, 0x34});
    Grab();  // read once, so that the bytes are not marked as the drive's change below
    const SHexColors colors = Colors();
    // The pixels that are not background: the glyphs' shapes, whatever their colour.
    const auto shape = [&colors](const QImage& image, const QRect& rc) {
        QList<QPoint> points;
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            for (int x = rc.left(); x <= rc.right(); ++x) {
                if (image.pixelColor(x, y) != colors.base)
                    points << QPoint(x, y);
            }
        }
        return points;
    };
    // The high digit's half of byte 0 (the caret stands on the low one) above the mark under
    // the byte, and the byte's character.
    const QRect rcHigh = HexCell(0, 0).adjusted(0, 0, -HexCell(0, 0).width() / 2, -lh / 4);
    const QRect rcChar = CharCell(0, 0).adjusted(0, 0, 0, -lh / 4);
    const auto expected = [&](std::uint8_t byFirst) {
        return ExpectedRows(m_pView->viewport()->size(), {{RAM_BASE, {byFirst, 0x34}, 16}});
    };

    QTest::keyClicks(m_pView, "4");
    QCOMPARE(m_pView->Nibble(), 1u);
    QVERIFY(Writes().isEmpty());
    // At once: the typed digit over the old low one, "42", and its character "B", marked.
    QImage shown = Grab();
    QCOMPARE(shape(shown, rcHigh), shape(expected(0x42), rcHigh));
    QCOMPARE(shape(shown, rcChar), shape(expected(0x42), rcChar));
    QVERIFY(CountColor(shown, HexCell(0, 0), colors.pending) > 0);
    QVERIFY(CountColor(shown, CharCell(0, 0), colors.pending) > 0);
    // The byte beside it is as read.
    QCOMPARE(CountColor(shown, HexCell(0, 1), colors.pending), 0);

    // Dropped (the focus goes): the byte shows as read again, unmarked.
    m_pView->clearFocus();
    // Dropping the digit is purely a matter of display: 0x12 comes back, and the write list is
    // still empty at the end.
    QCOMPARE(m_pView->Nibble(), 0u);
    shown = Grab();
    QCOMPARE(shape(shown, rcHigh), shape(expected(0x12), rcHigh));
    QCOMPARE(shape(shown, rcChar), shape(expected(0x12), rcChar));
    QCOMPARE(CountColor(shown, HexCell(0, 0), colors.pending), 0);
    QVERIFY(Writes().isEmpty());
}

// In the text column each key is a whole byte, so the number of writes equals the number of
// accepted characters, and nothing is held between keys.
void CHexViewTypingTest::textColumnTyping_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("writes");  // "offset=value" in hex
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("inText");         // afterwards

    // Row 1, character 3 is 0x13. "H" is 0x48 and "i" is 0x69, and two bytes on the caret stands
    // on 0x15.
    QTest::newRow("click on a character, type letters")
        << QStringList{"<click text 1 3>", "Hi"} << QStringList{"13=48", "14=69"} << 0x15 << true;
    // Blank and tilde are the first and last printable ASCII characters, 0x20 and 0x7E. The blank
    // is ignored among the digits but counts here.
    QTest::newRow("blank and tilde") << QStringList{"<click text 0 0>", " ~"} << QStringList{"0=20", "1=7e"} << 2 << true;
    // The same keys that would make one byte 0x4F among the digits write two here: 0x34 for "4"
    // and 0x66 for "f".
    QTest::newRow("hex digits are characters there")
        << QStringList{"<click text 0 0>", "4f"} << QStringList{"0=34", "1=66"} << 2 << true;
    QTest::newRow("beyond ASCII ignored")
        << QStringList{"<click text 0 0>", "<U+00E9>", "<U+00A0>", "<U+20AC>"} << QStringList() << 0 << true;
    QTest::newRow("across the line's end") << QStringList{"<click text 0 15>", "ok"} << QStringList{"f=6f", "10=6b"}
                                           << 0x11 << true;
    // The caret stays on its byte when the column changes: "A" fills byte 0, and the digits after
    // the second Tab fill byte 1 with 0x42.
    QTest::newRow("Tab to the text column and back")
        << QStringList{"<Tab>", "A", "<Tab>", "4", "2"} << QStringList{"0=41", "1=42"} << 2 << false;
    QTest::newRow("Shift+Tab too") << QStringList{"<Backtab>", "z"} << QStringList{"0=7a"} << 1 << true;
    // The 4 is dropped by Tab and not written as half a byte, so "A" goes to byte 0 as the only
    // write.
    QTest::newRow("Tab drops a held digit") << QStringList{"4", "<Tab>", "A"} << QStringList{"0=41"} << 1 << true;
    QTest::newRow("a click on the digits types digits again")
        << QStringList{"<click text 0 0>", "<click hex 0 5>", "41"} << QStringList{"5=41"} << 6 << false;
}

void CHexViewTypingTest::textColumnTyping()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, writes);
    QFETCH(int, caret);
    QFETCH(bool, inText);

    QVERIFY(MakeView());
    SetViewportHeight(10 * int(m_pView->Layout().LineHeight()));
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();
    QSignalSpy written(m_pView, &CHexViewBase::ByteWritten);
    for (const QString& step : steps)
        Step(step);

    QStringList got;
    for (const SSimCommand& cmd : Writes()) {
        // Base 16 without a width gives lower case and no leading zeros, and the offset counts
        // from RAM_BASE. The rows have to be written the same way: "f=6f", not "0F=6F".
        got << QStringLiteral("%1=%2").arg(cmd.nParam[0] - RAM_BASE, 0, 16).arg(cmd.nParam[1], 0, 16);
        QCOMPARE(cmd.nParam[2], 1u);  // one byte
        // Read after all steps are done, so this holds only as long as no row writes the same
        // offset twice.
        QCOMPARE(m_pAdapter->DriveByte(cmd.nParam[0]), std::uint8_t(cmd.nParam[1]));
    }
    QCOMPARE(got, writes);
    // Other windows on the drive hear of each byte, as of typed digits.
    QCOMPARE(written.size(), writes.size());
    QCOMPARE(m_pView->Layout().Caret(), caret);
    QCOMPARE(m_pView->IsCaretInText(), inText);
    // The caret block stands in the column typed in.
    QRect rc;
    // Layout and view are asked separately: the rectangle in use has to be the one the layout
    // gives for the current column.
    QVERIFY(m_pView->Layout().CaretPlacement(rc));
    QCOMPARE(m_pView->CaretRect(), rc);
    QVERIFY(m_pLog->m_messages.isEmpty());
}

void CHexViewTypingTest::romRefusesTyping_data()
{
    QTest::addColumn<QStringList>("steps");  // after the caret was put on byte 1
    QTest::addColumn<int>("refusals");
    // Two refusals for what would be one byte: the first digit is turned down at once and not held
    // until the second.
    QTest::newRow("hex digits") << QStringList{"4a"} << 2;
    QTest::newRow("text characters") << QStringList{"<Tab>", "Hi"} << 2;
    // A character the text column would not take anyway is dropped before the question of writing
    // comes up, so only the "k" is reported.
    QTest::newRow("what the text column ignores is no refusal") << QStringList{"<Tab>", "<U+00E9>", "k"} << 1;
}

void CHexViewTypingTest::romRefusesTyping()
{
    QFETCH(QStringList, steps);
    QFETCH(int, refusals);
    QVERIFY(MakeView(IDR_ROM_VIEW));
    QVERIFY(Activate());
    // Byte 1 instead of 0, so that a caret thrown back to the start would be noticed as well as
    // one that moved on.
    QTest::keyClick(m_pView, Qt::Key_Right);
    Settle();
    m_pAdapter->ClearLog();

    // Every key is refused on its own; the caret stays on the byte and nothing goes out.
    for (const QString& step : steps)
        Step(step);
    QTRY_COMPARE(m_pLog->m_messages.size(), refusals);
    for (const auto& msg : m_pLog->m_messages)
        QCOMPARE(msg, qMakePair(EReport::Error, 157u));
    QCOMPARE(m_pView->Layout().Caret(), 1);
    QCOMPARE(m_pView->Nibble(), 0u);
    // Lets a late command come in before counting, as otherwise an empty log might only mean that
    // it was read too early.
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));

    // Moving on still works.
    QTest::keyClick(m_pView, Qt::Key_Right);
    QCOMPARE(m_pView->Layout().Caret(), 2);
}

void CHexViewTypingTest::focusRereadsAndHidesCaret()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QVERIFY(m_pView->IsCaretShown());
    Settle();
    m_pAdapter->ClearLog();

    m_pView->clearFocus();
    QVERIFY(!m_pView->IsCaretShown());
    Settle();
    // Losing the focus hides the caret from what is already there; only getting it back makes the
    // view read the drive again, once.
    QCOMPARE(Reads(), 0);

    m_pView->setFocus();
    QVERIFY(m_pView->IsCaretShown());
    QTRY_COMPARE(Reads(), 1);
    const QRect rc = m_pView->CaretRect();
    QCOMPARE(rc.left(), m_pView->Layout().LineLeft() + int(m_pView->Layout().Metrics().nHex1Left));
    // The caret covers one digit, half of the pair, and stands on the high digit of byte 0.
    QCOMPARE(rc.width(), int(m_pView->Layout().Metrics().nDigitPairWidth / 2));
    QCOMPARE(rc.height(), int(m_pView->Layout().LineHeight()));
}

void CHexViewTypingTest::navigationKeys_data()
{
    // Keys as "Modifier+...+Key"; "<wheel down>" is one notch of the wheel.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("topLine");    // -1: the last page
    QTest::addColumn<int>("selFirst");   // -1: no selection
    QTest::addColumn<int>("selLast");

    // Every row starts with the caret on 0x25 and the view at the top.
    QTest::newRow("Home: the line's first byte") << QStringList{"Home"} << 0x20 << 0 << -1 << -1;
    QTest::newRow("End: the line's last byte") << QStringList{"End"} << 0x2F << 0 << -1 << -1;
    QTest::newRow("Ctrl+End: the region's last byte") << QStringList{"Ctrl+End"} << 0x7FFF << -1 << -1 << -1;
    QTest::newRow("Ctrl+Home back to the first") << QStringList{"Ctrl+End", "Ctrl+Home"} << 0 << 0 << -1 << -1;
    QTest::newRow("Home brings a caret scrolled away back")
        << QStringList{"<wheel down>", "<wheel down>", "Home"} << 0x20 << 2 << -1 << -1;
    // Both ends of the selection are inclusive: three steps from 0x25 select the four bytes 0x25
    // to 0x28.
    QTest::newRow("Shift+Right three times") << QStringList{"Shift+Right", "Shift+Right", "Shift+Right"} << 0x28 << 0
                                             << 0x25 << 0x28;
    QTest::newRow("Shift+Down") << QStringList{"Shift+Down"} << 0x35 << 0 << 0x25 << 0x35;
    // The caret goes 0x26, 0x25, 0x24, 0x23. The anchor 0x25 stays selected when the caret crosses
    // it and becomes the last byte instead of the first.
    QTest::newRow("Shift+Left past the anchor")
        << QStringList{"Shift+Right", "Shift+Left", "Shift+Left", "Shift+Left"} << 0x23 << 0 << 0x23 << 0x25;
    QTest::newRow("Shift+End, Shift+Home") << QStringList{"Shift+End", "Shift+Home"} << 0x20 << 0 << 0x20 << 0x25;
    QTest::newRow("Shift+Ctrl+End to the region's end")
        << QStringList{"Shift+Ctrl+End"} << 0x7FFF << -1 << 0x25 << 0x7FFF;
    // A page is ten lines, so the caret moves by 0xA0 from 0x25 to 0xC5, and the view scrolls by
    // the same ten lines, which keeps the caret in its row.
    QTest::newRow("Shift+Page Down") << QStringList{"Shift+PgDown"} << 0xC5 << 10 << 0x25 << 0xC5;
    // The plain arrow goes on from the caret at 0x26 to 0x27; it does not jump to an edge of the
    // selection.
    QTest::newRow("an arrow without Shift drops the selection")
        << QStringList{"Shift+Right", "Right"} << 0x27 << 0 << -1 << -1;
}

void CHexViewTypingTest::navigationKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(int, caret);
    QFETCH(int, topLine);
    QFETCH(int, selFirst);
    QFETCH(int, selLast);

    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()) + 5);
    QVERIFY(Activate());
    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(2, 5).center());
    QCOMPARE(layout.Caret(), 0x25);
    Settle();
    m_pAdapter->ClearLog();

    for (const QString& key : keys) {
        if (key == "<wheel down>") {
            QWheelEvent wheel(QPointF(5, 5), m_pView->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pView->viewport(), &wheel);
            continue;
        }
        QStringList parts = key.split('+');
        const QString name = parts.takeLast();
        Qt::KeyboardModifiers modifiers;
        // Anything other than "Shift" counts as Ctrl, so a third modifier would need its own case
        // here.
        for (const QString& part : parts)
            modifiers |= part == "Shift" ? Qt::ShiftModifier : Qt::ControlModifier;
        const QMap<QString, Qt::Key> names{{"Home", Qt::Key_Home},     {"End", Qt::Key_End},     {"Left", Qt::Key_Left},
                                           {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
                                           {"PgDown", Qt::Key_PageDown}};
        // A QMap gives a default value for a missing key, so a mistyped name would send a key that
        // does nothing. This stops the row with the name instead.
        QVERIFY2(names.contains(name), qPrintable(name));
        QTest::keyClick(m_pView, names[name], modifiers);
    }

    QCOMPARE(layout.Caret(), caret);
    QCOMPARE(m_pView->Nibble(), 0u);
    // The last page starts a page before the end: 0x8000 bytes are 2048 lines, and with ten on a
    // page the top line is 2038.
    const std::uint32_t nTop = topLine < 0 ? layout.Lines() - layout.PageLines() : std::uint32_t(topLine);
    QCOMPARE(layout.FirstLine(), nTop);
    QRect rc;
    QVERIFY(layout.CaretPlacement(rc));  // every key leaves the caret in sight
    const CHexSelection& sel = m_pView->Selection();
    QCOMPARE(sel.IsActive(), selFirst >= 0);
    if (selFirst >= 0) {
        QCOMPARE(sel.First(), selFirst);
        QCOMPARE(sel.Last(), selLast);
    }
    QVERIFY(Writes().isEmpty());
}

// Supplies main() with a QApplication. The .moc file has to be included after it because a class
// with Q_OBJECT that is declared in a .cpp has no header for moc to work from.
QTEST_MAIN(CHexViewTypingTest)
#include "tst_HexViewTyping.moc"
