// The hex view on the simulated adapter: caret keys, typing, clicks, focus, the context menu,
// auto refresh and the goto dialog.

#include "HexViewFixture.h"

#include "drive/NumEdit.h"
#include "platform/RegisteredMessages.h"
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
#include <QWheelEvent>

// Drives a hex view with synthetic keys, clicks, drags, wheel notches, menu choices and a modal
// dialog, then checks the view's own state, the commands that reached the simulated adapter and
// the messages that were logged. View, adapter, bus and log come from the privately inherited
// fixture; the USB controller is a global. Tests that measure traffic build and activate the view
// first and clear the adapter's log just before the step they measure, so that earlier paints do
// not count. Menus and the goto dialog are handled by callbacks handed over before or while
// opening them, since the checks that follow expect the popup to be finished. QObject has to stay
// the first base class, because moc requires it.
class CHexViewEditingTest : public QObject, private CHexViewFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row as well as around each test
    // function, so no row inherits the caret, scroll position or log of the row before.
    void init() { InitFixture(); }
    void cleanup() { CleanupFixture(); }

    // Qt Test pairs a slot with its table by name: typing_data() fills the rows and typing() runs
    // once for each of them. Renaming one of the two without the other breaks the pairing.
    void typing_data();
    void typing();
    void keysWithModifiers_data();
    void keysWithModifiers();
    void usbFailureWhileTyping();
    void focusRereadsAndHidesCaret();
    void navigationKeys_data();
    void navigationKeys();
    void selectionByDrag();
    void copy_data();
    void copy();
    void copyWholeRegion();
    void caretValues();
    void contextMenu_data();
    void contextMenu();
    void contextMenuSelectionCommands();
    void autoRefreshOnAndOff();
    void gotoDialog_data();
    void gotoDialog();
};

void CHexViewEditingTest::typing_data()
{
    // Steps in angle brackets are actions that typing() looks up; other strings are typed
    // character by character. Offsets and carets count from the start of the region, not from the
    // drive address.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("offset");  // where the one byte is written
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("caret");   // afterwards

    QTest::newRow("a then f") << QStringList{"a", "f"} << 0 << 0xAF << 1;
    QTest::newRow("upper case") << QStringList{"A", "F"} << 0 << 0xAF << 1;
    QTest::newRow("g and blank ignored") << QStringList{"a", "g", " ", "f"} << 0 << 0xAF << 1;
    // Right, Right puts the caret on byte 2, where "1" is held. Home moves to byte 0 and discards
    // it, so "2", "3" give 0x23 there rather than 0x12 at byte 2.
    QTest::newRow("Home drops a held digit")
        << QStringList{"<Right>", "<Right>", "1", "<Home>", "2", "3"} << 0 << 0x23 << 1;
    // Down goes to byte 16 and End to byte 31, the last of that line. Writing there carries the
    // caret over the line end to 32.
    QTest::newRow("End drops a held digit") << QStringList{"<Down>", "1", "<End>", "4", "5"} << 31 << 0x45 << 32;
    QTest::newRow("digit, arrow") << QStringList{"1", "<Down>", "5", "6"} << 16 << 0x56 << 17;
    // The view is already at the top, so this step up cannot move it. The held "1" has to go all
    // the same: the result is 0x56, not 0x15.
    QTest::newRow("digit, scroll bar") << QStringList{"1", "<scroll>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("digit, wheel") << QStringList{"1", "<wheel>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("digit, click") << QStringList{"1", "<click byte 2>", "5", "6"} << 2 << 0x56 << 3;
    QTest::newRow("digit, focus change") << QStringList{"1", "<refocus>", "5", "6"} << 0 << 0x56 << 1;
    // Sixteen steps right from byte 0 end on byte 16, the first byte of the second line.
    QTest::newRow("right wraps at the line end")
        << QStringList{"<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>",
                       "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "9", "9"}
        << 16 << 0x99 << 17;
    // Clicks: "<click COLUMN ROW [CHAR]>" on a row of the window.
    QTest::newRow("click on the address column: the line's first byte")
        << QStringList{"<Down>", "<Right>", "<click address 3>", "1", "2"} << 48 << 0x12 << 49;
    // Row 3, character 5 is byte 3 * 16 + 5 = 53, so a click on a character selects the same byte
    // as a click on its hex digits would.
    QTest::newRow("click on the text column: the byte of that character")
        << QStringList{"<Down>", "<Right>", "<click text 3 5>", "1", "2"} << 53 << 0x12 << 54;
    QTest::newRow("click on the text column's last character")
        << QStringList{"<click text 2 15>", "1", "2"} << 47 << 0x12 << 48;
    // Down, Right leaves the caret on 17. The click lands on no byte, so the write goes to 17 as
    // if there had been no click.
    QTest::newRow("click right of the text: caret stays")
        << QStringList{"<Down>", "<Right>", "<click margin 3>", "1", "2"} << 17 << 0x12 << 18;
    QTest::newRow("click between the hex groups: caret stays")
        << QStringList{"<Down>", "<Right>", "<click separator 3>", "1", "2"} << 17 << 0x12 << 18;
    QTest::newRow("digit, click in the margin drops it")
        << QStringList{"1", "<click margin 0>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("click on the text column far down")
        << QStringList{"<top line 0x50>", "<click text 0 3>", "a", "b"} << 0x503 << 0xAB << 0x504;
    QTest::newRow("typing brings a caret above the page back")
        << QStringList{"<Down>", "<Right>", "<wheel down>", "<wheel down>", "1", "2"} << 17 << 0x12 << 18;
    QTest::newRow("typing brings a caret below the page back")
        << QStringList{"<top line 0x50>", "<click hex 9 4>", "<wheel>", "3", "4"} << 0x594 << 0x34 << 0x595;
    // There is no byte after 0x7FFF, so the caret stays where it is instead of advancing past the
    // end of the region.
    QTest::newRow("two digits on the last byte") << QStringList{"<last byte>", "7", "e"} << 0x7FFF << 0x7E << 0x7FFF;
}

void CHexViewEditingTest::typing()
{
    QFETCH(QStringList, steps);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(int, caret);

    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.LineHeight());
    // Ten whole rows and a sliver of five pixels, so that rows 0 to 9 can be clicked and the page
    // still ends in a partly visible row.
    SetViewportHeight(10 * lh + 5);
    QVERIFY(Activate());
    QVERIFY(m_pView->IsCaretShown());
    // Let the reads caused by showing and focusing the view finish before the log is cleared;
    // otherwise they could turn up in the log during the steps.
    Settle();
    m_pAdapter->ClearLog();
    const int x0 = layout.LineLeft();  // where a line starts, right of the margin
    // One pixel inside the third digit pair of the first hex group and two pixels below the top of
    // row 0.
    const QPoint ptByte2(x0 + int(layout.Metrics().nHex1Left + 2 * layout.Metrics().nByteStride + 1), 2);

    for (const QString& step : steps) {
        if (step == "<Down>")
            QTest::keyClick(m_pView, Qt::Key_Down);
        else if (step == "<Right>")
            QTest::keyClick(m_pView, Qt::Key_Right);
        else if (step == "<Home>")
            QTest::keyClick(m_pView, Qt::Key_Home);
        else if (step == "<End>")
            QTest::keyClick(m_pView, Qt::Key_End);
        else if (step == "<scroll>")
            m_pView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (step == "<wheel>") {
            // An angle delta of 120 is one notch of a common wheel; a positive value turns away
            // from the user and scrolls up. The position is given both in viewport and in global
            // coordinates.
            QWheelEvent wheel(QPointF(5, 5), m_pView->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pView->viewport(), &wheel);
        } else if (step == "<click byte 2>") {
            // This branch has to come before the general "<click " one, which would take "byte"
            // for a column name and 2 for a row.
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, ptByte2);
            QCOMPARE(layout.Caret(), 2);
            QVERIFY(m_pView->IsCaretShown());
        } else if (step.startsWith("<click ")) {
            // Cuts off the seven characters of "<click " and the closing bracket: "<click text 3
            // 5>" becomes "text", "3", "5".
            const QStringList parts = step.mid(7, step.size() - 8).split(' ');
            const QString column = parts[0];
            const int row = parts[1].toInt();
            // value() yields an empty string when there is no third part and toInt() turns that
            // into 0. A click on the address column is thus expected on the line's first byte.
            const int col = parts.value(2).toInt();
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
            // A point outside the viewport would not exercise the column at all, so a window too
            // narrow for the layout fails here and not in a puzzling caret check.
            QVERIFY(x < m_pView->viewport()->width());
            const int nCaretBefore = layout.Caret();
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, QPoint(x, row * lh + 2));
            // Rows are counted from the top of the window, so the first visible line has to be
            // added before the byte offset can be worked out.
            const int nLine = int(layout.FirstLine()) + row;
            if (column == "margin" || column == "separator")
                QCOMPARE(layout.Caret(), nCaretBefore);
            else
                QCOMPARE(layout.Caret(), nLine * 16 + col);
            // A click drops the held digit even where it leaves the caret alone, as in the margin
            // and between the hex groups.
            QCOMPARE(m_pView->Nibble(), 0u);
            QRect rcCaret;
            // The caret may be scrolled out of the page, and a click in the margin does not bring
            // it back. Whether it is shown must therefore agree with whether the layout can place
            // it.
            QCOMPARE(m_pView->IsCaretShown(), layout.CaretPlacement(rcCaret));
        } else if (step == "<top line 0x50>") {
            // The scroll bar counts pixels, not lines, hence the factor of the line height.
            m_pView->verticalScrollBar()->setSliderPosition(0x50 * lh);
            QCOMPARE(layout.FirstLine(), 0x50u);
        } else if (step == "<wheel down>") {
            QWheelEvent wheel(QPointF(5, 5), m_pView->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pView->viewport(), &wheel);
        } else if (step == "<refocus>") {
            // Losing the focus must hide the caret and getting it back must show it at once; the
            // held digit is gone by the time the next one is typed.
            m_pView->clearFocus();
            QVERIFY(!m_pView->IsCaretShown());
            m_pView->setFocus();
            QVERIFY(m_pView->IsCaretShown());
        } else if (step == "<last byte>") {
            // The region's last byte is column 7 of the second hex group on the last row of the
            // last page, since the first group holds the other eight bytes of the line.
            m_pView->verticalScrollBar()->setSliderPosition(m_pView->verticalScrollBar()->maximum());
            const int y = int(layout.PageLines() - 1) * lh + 2;
            const int x = x0 + int(layout.Metrics().nHex2Left + 7 * layout.Metrics().nByteStride + 1);
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, QPoint(x, y));
            QCOMPARE(layout.Caret(), 0x7FFF);
        } else {
            // Sends the characters as they are, including "g" and the blank, which the view has to
            // ignore without losing a held digit.
            QTest::keyClicks(m_pView, step);
        }
        // Nothing reaches the drive until the second digit.
        if (m_pView->Nibble() == 1)
            QVERIFY(Writes().isEmpty());
    }

    // Exactly one write may have gone out, so a dropped digit must not leave a write of its own.
    // Its first parameter is the absolute drive address: offset 16 is sent as RAM_BASE + 16.
    const QList<SSimCommand> writes = Writes();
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

void CHexViewEditingTest::keysWithModifiers_data()
{
    // Each key as "Modifier+...+text", the text being what the platform hands over with it.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("value");  // the byte written at offset 0; -1: nothing written

    // The text of these keys is a valid hex digit, so the modifiers alone must keep it from being
    // typed.
    QTest::newRow("Alt+B, Alt+C") << QStringList{"Alt+b", "Alt+c"} << -1;
    QTest::newRow("Ctrl+1, Meta+3") << QStringList{"Ctrl+1", "Meta+3"} << -1;
    QTest::newRow("Ctrl+Shift+A, Ctrl+Shift+F") << QStringList{"Ctrl+Shift+A", "Ctrl+Shift+F"} << -1;
    QTest::newRow("Ctrl+Alt+4, Meta+Shift+2") << QStringList{"Ctrl+Alt+4", "Meta+Shift+2"} << -1;
    // The shortcut neither completes nor discards the held digit: "1" waits through Alt+F and "3"
    // makes it 0x13.
    QTest::newRow("a shortcut is no second digit") << QStringList{"1", "Alt+f", "3"} << 0x13;
    QTest::newRow("Shift still types") << QStringList{"Shift+A", "Shift+f"} << 0xAF;
    QTest::newRow("keypad digits type") << QStringList{"Keypad+4", "Keypad+2"} << 0x42;
}

void CHexViewEditingTest::keysWithModifiers()
{
    QFETCH(QStringList, keys);
    QFETCH(int, value);

    QVERIFY(MakeView());
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();

    for (const QString& key : keys) {
        // The last part is the character and the ones before it are modifiers: "Ctrl+Shift+A"
        // leaves "A" as the text and two modifiers to combine.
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
        // For digits and letters Qt's key codes equal the character codes of the digit or the
        // upper-case letter, so "b" becomes Qt::Key_B while the event still carries the text "b".
        const auto nKey = Qt::Key(text.toUpper().at(0).unicode());
        // The event is built by hand so that text and modifiers are exactly those of the row, and
        // so that its accepted flag can be read after it was delivered.
        QKeyEvent press(QEvent::KeyPress, nKey, modifiers, text);
        QApplication::sendEvent(m_pView, &press);
        QKeyEvent release(QEvent::KeyRelease, nKey, modifiers, text);
        QApplication::sendEvent(m_pView, &release);
        // What is not typing goes on to shortcuts and menus.
        const bool bTyping = !(modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
        QVERIFY2(press.isAccepted() == bTyping, qPrintable(key));
    }

    const QList<SSimCommand> writes = Writes();
    // For rows without a write it is not enough that the drive is untouched: no digit may be held
    // and the caret may not have moved either.
    if (value < 0) {
        QVERIFY(writes.isEmpty());
        QCOMPARE(m_pView->Nibble(), 0u);
        QCOMPARE(m_pView->Layout().Caret(), 0);
        return;
    }
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].nParam[0], RAM_BASE);
    QCOMPARE(writes[0].nParam[1], std::uint32_t(value));
    QCOMPARE(m_pView->Layout().Caret(), 1);
}

void CHexViewEditingTest::usbFailureWhileTyping()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();

    // One digit alone neither writes nor repaints.
    QTest::keyClicks(m_pView, "4");
    Settle();
    // This also proves that the failure armed next cannot be used up by a stray repaint before the
    // second digit arrives.
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));

    m_pBus->ArmFault(ESimFault::Fail, 2);  // the second preamble write
    QTest::keyClicks(m_pView, "2");
    // The messages may arrive after the key has been handled, so they are awaited.
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    // One failed transfer closes the shared link, which is the state the rest of this test relies
    // on.
    QVERIFY(!g_pUsbController.Get()->IsOpen());
    QCOMPARE(m_pView->Layout().Caret(), 1);  // typing goes on

    // With the link closed every finished byte reports again; nothing is sent.
    m_pAdapter->ClearLog();
    // "5" and "a" finish one more byte at offset 1. It adds a second pair of messages, which makes
    // four in all, and the caret advances to 2 although nothing was stored.
    QTest::keyClicks(m_pView, "5a");
    QTRY_COMPARE(m_pLog->m_messages.size(), 4);
    QCOMPARE(m_pLog->m_messages.mid(2), UsbFailureMessages());
    QCOMPARE(m_pView->Layout().Caret(), 2);
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
}

void CHexViewEditingTest::focusRereadsAndHidesCaret()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QVERIFY(m_pView->IsCaretShown());
    Settle();
    m_pAdapter->ClearLog();

    m_pView->clearFocus();
    QVERIFY(!m_pView->IsCaretShown());
    // Wait first, so that a read triggered late by the loss of focus would still be counted.
    Settle();
    QCOMPARE(Reads(), 0);

    m_pView->setFocus();
    QVERIFY(m_pView->IsCaretShown());
    QTRY_COMPARE(Reads(), 1);
    // With no digit held the caret covers the high digit of byte 0: it starts where the first hex
    // group starts and is half a digit pair wide.
    const QRect rc = m_pView->CaretRect();
    QCOMPARE(rc.left(), m_pView->Layout().LineLeft() + int(m_pView->Layout().Metrics().nHex1Left));
    QCOMPARE(rc.width(), int(m_pView->Layout().Metrics().nDigitPairWidth / 2));
    QCOMPARE(rc.height(), int(m_pView->Layout().LineHeight()));
}

void CHexViewEditingTest::navigationKeys_data()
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
    // Both ends of a selection are inclusive: the anchor 0x25 and the caret 0x28 make four
    // selected bytes.
    QTest::newRow("Shift+Right three times") << QStringList{"Shift+Right", "Shift+Right", "Shift+Right"} << 0x28 << 0
                                             << 0x25 << 0x28;
    QTest::newRow("Shift+Down") << QStringList{"Shift+Down"} << 0x35 << 0 << 0x25 << 0x35;
    // The caret goes 0x26, 0x25, 0x24, 0x23 while the anchor stays on 0x25. First and last are in
    // address order, so the caret is now the first byte and the anchor the last.
    QTest::newRow("Shift+Left past the anchor")
        << QStringList{"Shift+Right", "Shift+Left", "Shift+Left", "Shift+Left"} << 0x23 << 0 << 0x23 << 0x25;
    // End takes the caret to 0x2F and Home to 0x20, both measured against the same anchor 0x25.
    // Bytes 0x26 to 0x2F must therefore be deselected again.
    QTest::newRow("Shift+End, Shift+Home") << QStringList{"Shift+End", "Shift+Home"} << 0x20 << 0 << 0x20 << 0x25;
    QTest::newRow("Shift+Ctrl+End to the region's end")
        << QStringList{"Shift+Ctrl+End"} << 0x7FFF << -1 << 0x25 << 0x7FFF;
    // A page is ten lines, or 0xA0 bytes: the caret moves from 0x25 to 0xC5, and the view scrolls
    // by the same ten lines.
    QTest::newRow("Shift+Page Down") << QStringList{"Shift+PgDown"} << 0xC5 << 10 << 0x25 << 0xC5;
    QTest::newRow("an arrow without Shift drops the selection")
        << QStringList{"Shift+Right", "Right"} << 0x27 << 0 << -1 << -1;
}

void CHexViewEditingTest::navigationKeys()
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
    // Row 2, column 5 is byte 0x25, the starting point that the rows of the table assume.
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
        // A modifier that is not "Shift" counts as Ctrl, so the table can use just these two
        // names.
        for (const QString& part : parts)
            modifiers |= part == "Shift" ? Qt::ShiftModifier : Qt::ControlModifier;
        const QMap<QString, Qt::Key> names{{"Home", Qt::Key_Home},     {"End", Qt::Key_End},     {"Left", Qt::Key_Left},
                                           {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
                                           {"PgDown", Qt::Key_PageDown}};
        // Looking up an unknown name in a const QMap yields a default value instead of an error,
        // so a misspelt key has to be caught here.
        QVERIFY2(names.contains(name), qPrintable(name));
        QTest::keyClick(m_pView, names[name], modifiers);
    }

    QCOMPARE(layout.Caret(), caret);
    QCOMPARE(m_pView->Nibble(), 0u);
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

void CHexViewEditingTest::selectionByDrag()
{
    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()) + 5);
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();
    QWidget* pViewport = m_pView->viewport();
    // The event itself states which buttons are down, which lets the test send moves with and
    // without the left button held.
    const auto move = [pViewport](const QPoint& pt, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, pt, pViewport->mapToGlobal(pt), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &event);
    };

    // Down on byte 0x12, across to byte 0x35, up.
    QTest::mousePress(pViewport, Qt::LeftButton, {}, HexCell(1, 2).center());
    move(HexCell(1, 2).center() + QPoint(2, 0), Qt::LeftButton);
    QVERIFY(!m_pView->Selection().IsActive());  // still on the byte it began on
    move(HexCell(2, 9).center(), Qt::LeftButton);
    move(HexCell(3, 5).center(), Qt::LeftButton);
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, HexCell(3, 5).center());
    QCOMPARE(m_pView->Selection().First(), 0x12);
    QCOMPARE(m_pView->Selection().Last(), 0x35);
    QCOMPARE(layout.Caret(), 0x35);
    // Moves without the button select nothing more.
    move(HexCell(5, 5).center(), Qt::NoButton);
    QCOMPARE(m_pView->Selection().Last(), 0x35);

    // Drawn with the palette's highlight in both columns, from the last read: no traffic.
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
    const QColor highlight = Colors().selection;
    const QImage image = pViewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Text covers part of a cell, so more than half of its pixels in the highlight colour is
    // enough. Bytes 0x20 and 0x2F lie outside columns 2 to 5 and show that the selection is a run
    // of bytes and not a rectangle.
    for (const QRect& rc : {HexCell(1, 2), CharCell(1, 2), HexCell(2, 0), CharCell(2, 15), HexCell(3, 4)})
        QVERIFY(CountColor(image, rc, highlight) > rc.width() * rc.height() / 2);
    // These cells include the direct neighbours 0x11 and 0x36 in both columns, so a run that is
    // one byte too long at either end is caught.
    for (const QRect& rc : {HexCell(1, 1), CharCell(1, 1), HexCell(3, 6), CharCell(3, 6), HexCell(0, 2)})
        QCOMPARE(CountColor(image, rc, highlight), 0);
    // The blank between two selected bytes of a group is part of the run.
    const QRect rcBlank(HexCell(2, 0).right() + 1, HexCell(2, 0).top(),
                        int(layout.Metrics().nByteStride - layout.Metrics().nDigitPairWidth), int(layout.LineHeight()));
    QCOMPARE(CountColor(image, rcBlank, highlight), rcBlank.width() * rcBlank.height());

    // Shift+click extends from the same anchor, into the text column too.
    QTest::mouseClick(pViewport, Qt::LeftButton, Qt::ShiftModifier, CharCell(5, 3).center());
    QCOMPARE(m_pView->Selection().First(), 0x12);
    QCOMPARE(m_pView->Selection().Last(), 0x53);
    // A drag past the last whole row stops there.
    QTest::mousePress(pViewport, Qt::LeftButton, {}, HexCell(0, 0).center());
    // The pointer is 40 pixels below the viewport. Its row is held at the last whole one, row 9,
    // while column 7 still counts, which gives 9 * 16 + 7 = 151.
    move(QPoint(HexCell(0, 7).center().x(), pViewport->height() + 40), Qt::LeftButton);
    QCOMPARE(m_pView->Selection().Last(), 9 * 16 + 7);
    QTest::mouseRelease(pViewport, Qt::LeftButton);
    // A plain click drops it.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, HexCell(4, 4).center());
    QVERIFY(!m_pView->Selection().IsActive());
    QCOMPARE(layout.Caret(), 0x44);
    QVERIFY(Writes().isEmpty());
}

void CHexViewEditingTest::copy_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("changedOffset");  // a byte the drive changes after the paint; -1 none
    QTest::addColumn<QString>("expected");   // null: nothing copied

    // The fixture's RAM: byte i holds i * 7 + (i >> 8) + 1.
    QTest::newRow("one byte") << 0x12 << 0x12 << -1 << "7F";
    QTest::newRow("within one line") << 0x12 << 0x14 << -1 << "7F 86 8D";
    // Each text line starts with the address of its first selected byte, not of the dump line:
    // 0x1E gives 0000801E. The second line starts at 0x20 and therefore at 00008020.
    QTest::newRow("over a line end, with addresses") << 0x1E << 0x21 << -1 << "0000801E: D3 DA\n00008020: E1 E8";
    // The painted value of byte 0x13 is 86, but the drive holds 00 by the time of the copy. A copy
    // taken from the screen's data would show 86.
    QTest::newRow("read fresh from the drive") << 0x12 << 0x14 << 0x13 << "7F 00 8D";
}

void CHexViewEditingTest::copy()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, changedOffset);
    QFETCH(QString, expected);

    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()) + 5);
    QVERIFY(Activate());
    QClipboard* pClipboard = QGuiApplication::clipboard();
    // A known text marks the clipboard, so "nothing copied" can be told apart from an empty copy.
    pClipboard->setText(QStringLiteral("before"));

    // Ctrl+C without a selection copies nothing and reads nothing.
    Settle();
    m_pAdapter->ClearLog();
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
    QCOMPARE(pClipboard->text(), QStringLiteral("before"));

    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(first / 16, first % 16).center());
    for (int i = first; i < last; ++i)
        QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    // With equal ends the loop above does not run, and the plain click leaves no selection to
    // copy.
    if (first == last) {
        // Out and back: the one byte stays selected.
        QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(m_pView, Qt::Key_Left, Qt::ShiftModifier);
    }
    QCOMPARE(m_pView->Selection().First(), first);
    QCOMPARE(m_pView->Selection().Last(), last);
    // The repaint has to be over before the drive's byte is changed, so that the view still holds
    // the old value when Ctrl+C is pressed.
    Settle();
    if (changedOffset >= 0)
        m_pAdapter->SetDriveBytes(RAM_BASE + std::uint32_t(changedOffset), {0x00});
    m_pAdapter->ClearLog();

    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pClipboard->text(), expected);
    // One read of the selection, after the access preamble.
    const auto commands = m_pAdapter->Commands();
    // Two preamble commands and a single read, even when the selection crosses a line end: 0x1E to
    // 0x21 is one read of four bytes.
    QCOMPARE(commands.size(), std::size_t(3));
    QCOMPARE(commands[0].nParam[0], 0x82BEu);
    QCOMPARE(commands[1].nParam[0], 0x82B6u);
    QCOMPARE(commands[2].nCode, 1001u);
    QCOMPARE(commands[2].nParam[0], RAM_BASE + std::uint32_t(first));
    QCOMPARE(commands[2].nParam[1], std::uint32_t(last - first + 1));
    QVERIFY(m_pLog->m_messages.isEmpty());
    QVERIFY(m_pView->Selection().IsActive());  // copying keeps it

    // A failed read reports as a paint's does and copies nothing.
    pClipboard->setText(QStringLiteral("before"));
    // The first two transfers are the preamble writes, so a count of 4 lets the preamble pass and
    // fails inside the read.
    m_pBus->ArmFault(ESimFault::Fail, 4);  // the read's data
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QCOMPARE(pClipboard->text(), QStringLiteral("before"));
    // With the link closed nothing is read and nothing copied.
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pClipboard->text(), QStringLiteral("before"));
}

// The whole region: read in blocks, one line of text per line of the dump.
void CHexViewEditingTest::copyWholeRegion()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QTest::keyClick(m_pView, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    // Shift+Ctrl+End extends from the caret's initial byte 0 to 0x7FFF, both included, which makes
    // 0x8000 bytes.
    QCOMPARE(m_pView->Selection().Size(), 0x8000u);
    m_pAdapter->ClearLog();
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    // Eight reads for 0x8000 bytes come to 0x1000 bytes apiece on average. The count is compared
    // without waiting, so the copy has to be complete when the key handler returns.
    QCOMPARE(Reads(), 8);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(lines.size(), 2048);
    // The expected last line is built from the simulated drive's own bytes, so it checks addresses
    // and order at the far end of the region: 0xFFF0 is 16 bytes before its end.
    const std::vector<std::uint8_t> last = m_pAdapter->DriveBytes(0xFFF0, 16);
    const QByteArray lastHex = QByteArray(reinterpret_cast<const char*>(last.data()), 16).toHex(' ').toUpper();
    QCOMPARE(lines.back(), QStringLiteral("0000FFF0: ") + QString::fromLatin1(lastHex));
    QVERIFY(lines.front().startsWith(QStringLiteral("00008000: 01 08 0F")));
}

// The caret's values come from the repaint's read: moving the caret costs no traffic.
void CHexViewEditingTest::caretValues()
{
    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()));
    QVERIFY(Activate());
    Settle();
    // The spy is attached after the view has settled, so that the single signal expected below can
    // come from the click alone.
    QSignalSpy spy(m_pView, &CHexViewBase::CaretValuesChanged);
    m_pAdapter->ClearLog();

    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(1, 2).center());
    const std::vector<std::uint8_t> bytes = m_pAdapter->DriveBytes(RAM_BASE + 0x12, 4);
    const QString expected = FormatCaretValues(RAM_BASE + 0x12, bytes.data(), 4);
    QCOMPARE(m_pView->CaretValuesText(), expected);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.back().at(0).toString(), expected);
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));

    // The last byte of the last whole row: the row after it came with the same read.
    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(9, 15).center());
    const std::vector<std::uint8_t> across = m_pAdapter->DriveBytes(RAM_BASE + 0x9F, 4);
    QCOMPARE(m_pView->CaretValuesText(), FormatCaretValues(RAM_BASE + 0x9F, across.data(), 4));

    // The region's last byte: one byte, no wider values.
    QTest::keyClick(m_pView, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End scrolls to the last page, whose bytes arrive with the repaint, so the values are
    // right only once that has been handled.
    Settle();
    const std::uint8_t byLast = m_pAdapter->DriveByte(0xFFFF);
    QCOMPARE(m_pView->CaretValuesText(), FormatCaretValues(0xFFFF, &byLast, 1));

    // Nothing read: the address alone.
    g_pUsbController.Get()->Close();
    // Closing the link does not repaint by itself here; the forced repaint finds no link to read
    // from, and the bytes shown before must not survive it.
    m_pView->Invalidate();
    Settle();
    QCOMPARE(m_pView->CaretValuesText(), FormatCaretValues(0xFFFF, nullptr, 0));
}

void CHexViewEditingTest::contextMenu_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("shiftF10");
    // The first flag decides where the menu is expected, the second how it is opened: by a real
    // Shift+F10 key or by a context menu event.
    QTest::newRow("mouse: at the click") << false << false;
    QTest::newRow("keyboard: under the caret") << true << false;
    QTest::newRow("Shift+F10: under the caret") << true << true;
}

void CHexViewEditingTest::contextMenu()
{
    QFETCH(bool, keyboard);
    QFETCH(bool, shiftF10);
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QTest::keyClicks(m_pView, "7");
    QCOMPARE(m_pView->Nibble(), 1u);

    // The caret on byte 0x35, away from the view's corner.
    QTest::keyClick(m_pView, Qt::Key_Down);
    QTest::keyClick(m_pView, Qt::Key_Down);
    QTest::keyClick(m_pView, Qt::Key_Down);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_pView, Qt::Key_Right);
    // The arrow keys dropped the first "7", so another digit is typed to have one held at the
    // moment the menu opens.
    QTest::keyClicks(m_pView, "7");
    const QRect rcCell = HexCell(3, 5);
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    // A menu opened by keyboard belongs one pixel below the bottom left corner of the caret's
    // cell, so that it does not cover the byte.
    const QPoint ptWanted = keyboard ? m_pView->viewport()->mapToGlobal(rcCell.bottomLeft() + QPoint(0, 1)) : ptClick;
    QPoint ptMenu;
    QStringList texts;
    // Starts as true so that the check for false below also fails if "Auto refresh" was never
    // found.
    bool bChecked = true;
    const auto inspect = [&](QMenu* pMenu) {
        ptMenu = pMenu->pos();
        for (const QAction* pAction : pMenu->actions()) {
            if (pAction->isSeparator())
                continue;
            texts << pAction->text();
            if (pAction->text() == "Auto refresh")
                bChecked = pAction->isChecked();
            // Without a selection there is nothing to copy or download.
            if (pAction->text() == "Copy" || pAction->text().startsWith("Download"))
                QVERIFY(!pAction->isEnabled());
        }
        pMenu->close();
    };
    if (shiftF10) {
        // The callback is registered before the key is sent, because the results are checked
        // straight after keyClick() returns and the menu must have been inspected and closed by
        // then.
        WhenVisible([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    [&inspect](QWidget* p) { inspect(static_cast<QMenu*>(p)); });
        QTest::keyClick(m_pView, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        OpenMenu(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, ptClick, inspect);
    }
    // The platform may nudge a popup by its frame margins, a few pixels at most.
    QVERIFY2((ptMenu - ptWanted).manhattanLength() <= 8,
             qPrintable(QStringLiteral("menu at %1,%2").arg(ptMenu.x()).arg(ptMenu.y())));
    QCOMPARE(texts, (QStringList{"Goto", "Refresh", "Auto refresh", "Copy", "Download selection\u2026"}));
    QVERIFY(!bChecked);
    QCOMPARE(m_pView->Nibble(), 0u);  // the held digit is dropped
    QCOMPARE(m_pView->CaretRect().left(), rcCell.left());  // and the caret is back on the high digit

    // "Refresh" repaints, which reads.
    Settle();
    m_pAdapter->ClearLog();
    // Entry 1 is "Refresh", as the list of texts above shows. Return triggers the active entry, so
    // it has to be made active first.
    OpenMenu(QContextMenuEvent::Mouse, ptClick, [](QMenu* pMenu) {
        pMenu->setActiveAction(pMenu->actions().at(1));
        QTest::keyClick(pMenu, Qt::Key_Return);
    });
    QTRY_COMPARE(Reads(), 1);
    QVERIFY(Writes().isEmpty());
}

void CHexViewEditingTest::contextMenuSelectionCommands()
{
    QVERIFY(MakeView(IDR_RAM_EXTERNAL_VIEW));
    QVERIFY(Activate());
    // The click sets the anchor on 0x13, Down extends to 0x23 and Right to 0x24.
    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(1, 3).center());
    QTest::keyClick(m_pView, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    QSignalSpy spy(m_pView, &CHexViewBase::DownloadRequested);
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    const auto choose = [](const QString& strText) {
        // The inner lambda keeps its own copy of the text, since it runs after choose() has
        // returned and its parameter is gone.
        return [strText](QMenu* pMenu) {
            for (QAction* pAction : pMenu->actions()) {
                if (pAction->text() == strText) {
                    QVERIFY(pAction->isEnabled());
                    pMenu->setActiveAction(pAction);
                }
            }
            QTest::keyClick(pMenu, Qt::Key_Return);
        };
    };

    OpenMenu(QContextMenuEvent::Mouse, ptClick, choose(QStringLiteral("Download selection\u2026")));
    QCOMPARE(spy.size(), 1);
    // The signal carries absolute drive addresses, and the last one is included: 0x13 to 0x24
    // becomes 0x400013 to 0x400024.
    QCOMPARE(spy.front().at(0).value<quint32>(), 0x400013u);
    QCOMPARE(spy.front().at(1).value<quint32>(), 0x400024u);

    QGuiApplication::clipboard()->clear();
    OpenMenu(QContextMenuEvent::Mouse, ptClick, choose(QStringLiteral("Copy")));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("00400013: ")));
    // The selection crosses one line end, so the copied text has a second line starting at the
    // next multiple of 16.
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n00400020: ")));
}

void CHexViewEditingTest::autoRefreshOnAndOff()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    // The returned callback writes through a reference, so the flag passed in has to outlive the
    // menu. It reports the check mark as it was before the choice toggles it.
    const auto chooseAutoRefresh = [](bool& bCheckedBefore) {
        return [&bCheckedBefore](QMenu* pMenu) {
            QAction* pAction = pMenu->actions().at(2);
            bCheckedBefore = pAction->isChecked();
            pMenu->setActiveAction(pAction);
            QTest::keyClick(pMenu, Qt::Key_Return);
        };
    };

    bool bChecked = true;
    OpenMenu(QContextMenuEvent::Mouse, ptClick, chooseAutoRefresh(bChecked));
    QVERIFY(!bChecked);
    QVERIFY(m_pView->IsAutoRefresh());

    // The view re-reads on its own, again and again.
    Settle();
    m_pAdapter->ClearLog();
    // A second read shows that the timer repeats and does not fire just once. Three periods leave
    // some slack for the two reads that are awaited.
    QTRY_COMPARE_WITH_TIMEOUT(Reads(), 2, 3 * CHexViewBase::AUTO_REFRESH_MS);

    OpenMenu(QContextMenuEvent::Mouse, ptClick, chooseAutoRefresh(bChecked));
    // The callback saw the mark set by the first choice; choosing the same entry again switches
    // the refresh off.
    QVERIFY(bChecked);
    QVERIFY(!m_pView->IsAutoRefresh());

    // Opens the menu once more without choosing anything, to see that the mark itself was cleared
    // along with the state.
    bool bCheckedAfter = true;
    OpenMenu(QContextMenuEvent::Mouse, ptClick, [&bCheckedAfter](QMenu* pMenu) {
        bCheckedAfter = pMenu->actions().at(2)->isChecked();
        pMenu->close();
    });
    QVERIFY(!bCheckedAfter);
}

void CHexViewEditingTest::gotoDialog_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enter");       // Enter instead of the "Goto" button
    QTest::addColumn<int>("startLines");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("topLine");     // -1: the last page

    // The RAM region covers 0x8000 to 0xFFFF. 0x10000 is the first address past it and 32767, or
    // 0x7FFF, the last one before it, so both limits are tried at their edge.
    QTest::newRow("end address refused") << 133u << "0x10000" << false << 0 << false << 0 << 0;
    QTest::newRow("below the base refused") << 133u << "32767" << false << 0 << false << 0 << 0;
    QTest::newRow("empty refused") << 133u << "" << false << 0 << false << 0 << 0;
    QTest::newRow("malformed refused") << 133u << "8000h" << true << 0 << false << 0 << 0;
    QTest::newRow("base: view to the top") << 133u << "0x8000" << false << 50 << true << 0 << 0;
    QTest::newRow("last page") << 133u << "0xFFF5" << false << 0 << true << 0x7FF5 << -1;
    QTest::newRow("decimal, Enter") << 133u << "36869" << true << 0 << true << 0x1005 << 0x100;
    // The ROM region starts at 0x80000, so 0x9FFFF is byte 0x1FFFF. Hex digits are accepted in
    // lower case as well.
    QTest::newRow("ROM's last byte") << 132u << "0x9ffff" << false << 0 << true << 0x1FFFF << -1;
    QTest::newRow("ROM refuses a RAM address") << 132u << "0x8000" << false << 0 << false << 0 << 0;
}

void CHexViewEditingTest::gotoDialog()
{
    QFETCH(unsigned, id);
    QFETCH(QString, text);
    QFETCH(bool, enter);
    QFETCH(int, startLines);
    QFETCH(bool, accepted);
    QFETCH(int, caret);
    QFETCH(int, topLine);

    QVERIFY(MakeView(id));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.LineHeight());
    SetViewportHeight(10 * lh);
    m_pView->verticalScrollBar()->setSliderPosition(startLines * lh);
    QVERIFY(Activate());
    // Moves the caret off byte 0, so that a refused address which reset it would be noticed.
    QTest::keyClick(m_pView, Qt::Key_Right);
    const int nCaretBefore = layout.Caret();
    const int nScrollBefore = layout.ScrollY();

    QString strCaption;
    bool bStayedOpen = false;
    QList<QPair<UINT, WPARAM>> messagesWhileOpen;
    // Must be set up before OnGoto(), which does not return until the dialog has been closed.
    WhenVisible(
        [] { return qobject_cast<CDriveGotoDlg*>(QApplication::activeModalWidget()); },
        [&](QWidget* pWidget) {
            auto* pDlg = static_cast<CDriveGotoDlg*>(pWidget);
            strCaption = pDlg->windowTitle();
            QVERIFY(pDlg->m_pEditAddress);
            pDlg->m_pEditAddress->setText(text);
            if (enter)
                QTest::keyClick(pDlg->m_pEditAddress, Qt::Key_Return);
            else
                GetDlgItemAs<QPushButton>(pDlg, IDC_GOTO)->click();
            // Clicking the button or pressing Enter is handled at once, so visibility already
            // tells whether the address was accepted.
            bStayedOpen = pDlg->isVisible();
            if (bStayedOpen) {
                QVERIFY(QTest::qWaitFor([this] { return !m_pLog->m_messages.isEmpty(); }));
                // Saved while the dialog is still up, which shows that the error is reported at
                // the moment of refusal and not when the dialog closes.
                messagesWhileOpen = m_pLog->m_messages;
                QCOMPARE(pDlg->m_pEditAddress->text(), text);  // left for correction
                // A refused address leaves the dialog open; it has to be cancelled here or
                // OnGoto() would keep waiting.
                GetDlgItemAs<QPushButton>(pDlg, IDCANCEL)->click();
            }
        });
    m_pView->OnGoto();

    QCOMPARE(strCaption, QStringLiteral("Drive goto"));
    QCOMPARE(bStayedOpen, !accepted);
    if (accepted) {
        QVERIFY(m_pLog->m_messages.isEmpty());
        QCOMPARE(layout.Caret(), caret);
        const std::uint32_t nTop = topLine < 0 ? layout.Lines() - layout.PageLines() : std::uint32_t(topLine);
        QCOMPARE(layout.FirstLine(), nTop);
        QRect rc;
        QVERIFY(layout.CaretPlacement(rc));  // the caret is on the page
    } else {
        // A refusal gives one and the same message whether the text is empty, malformed or out of
        // range.
        QCOMPARE(messagesWhileOpen, (QList<QPair<UINT, WPARAM>>{{UWM_SET_ERROR, 157}}));
        // Refused rows are compared with the state before the dialog; their caret and topLine
        // columns are not used.
        QCOMPARE(layout.Caret(), nCaretBefore);
        QCOMPARE(layout.ScrollY(), nScrollBefore);
    }
}

// The class with Q_OBJECT is defined in a source file, so moc's output has to be included after
// it, or the meta-object code would be missing at link time.
QTEST_MAIN(CHexViewEditingTest)
#include "tst_HexViewEditing.moc"
