// The hex view on the simulated adapter: selecting by dragging, copying, and the values at
// the caret.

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

class CHexViewSelectionTest : public QObject, private CHexViewFixture
{
    Q_OBJECT

private slots:
    void init() { InitFixture(); }
    void cleanup() { CleanupFixture(); }

    void selectionByDrag();
    void copy_data();
    void copy();
    void copyWholeRegion();
    void caretValues();
};

void CHexViewSelectionTest::selectionByDrag()
{
    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()) + 5);
    QVERIFY(Activate());
    Settle();
    m_pAdapter->ClearLog();
    QWidget* pViewport = m_pView->viewport();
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
    for (const QRect& rc : {HexCell(1, 2), CharCell(1, 2), HexCell(2, 0), CharCell(2, 15), HexCell(3, 4)})
        QVERIFY(CountColor(image, rc, highlight) > rc.width() * rc.height() / 2);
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
    // A drag below the view scrolls it a line and selects to the last whole row; while the
    // pointer stays there it goes on scrolling; above the view it scrolls back.
    QTest::mousePress(pViewport, Qt::LeftButton, {}, HexCell(0, 0).center());
    move(QPoint(HexCell(0, 7).center().x(), pViewport->height() + 40), Qt::LeftButton);
    QCOMPARE(layout.FirstLine(), 1u);
    QCOMPARE(m_pView->Selection().First(), 0);
    QCOMPARE(m_pView->Selection().Last(), 10 * 16 + 7);
    QTRY_VERIFY(layout.FirstLine() >= 3u);
    QCOMPARE(m_pView->Selection().Last(), int(layout.FirstLine() + 9) * 16 + 7);
    const std::uint32_t nFirstBelow = layout.FirstLine();
    move(QPoint(HexCell(0, 7).center().x(), -10), Qt::LeftButton);
    QCOMPARE(layout.FirstLine(), nFirstBelow - 1);
    QCOMPARE(m_pView->Selection().Last(), int(nFirstBelow - 1) * 16 + 7);
    QTest::mouseRelease(pViewport, Qt::LeftButton);
    const std::uint32_t nFirstReleased = layout.FirstLine();
    QTest::qWait(3 * CHexViewBase::DRAG_SCROLL_MS);
    QCOMPARE(layout.FirstLine(), nFirstReleased);  // the release ended the scrolling
    m_pView->verticalScrollBar()->setSliderPosition(0);
    // A plain click drops it.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, HexCell(4, 4).center());
    QVERIFY(!m_pView->Selection().IsActive());
    QCOMPARE(layout.Caret(), 0x44);
    QVERIFY(Writes().isEmpty());
}

void CHexViewSelectionTest::copy_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("changedOffset");  // a byte the drive changes after the paint; -1 none
    QTest::addColumn<QString>("expected");   // null: nothing copied

    // The fixture's RAM: byte i holds i * 7 + (i >> 8) + 1.
    QTest::newRow("one byte") << 0x12 << 0x12 << -1 << "7F";
    QTest::newRow("within one line") << 0x12 << 0x14 << -1 << "7F 86 8D";
    QTest::newRow("over a line end, with addresses") << 0x1E << 0x21 << -1 << "0000801E: D3 DA\n00008020: E1 E8";
    QTest::newRow("read fresh from the drive") << 0x12 << 0x14 << 0x13 << "7F 00 8D";
}

void CHexViewSelectionTest::copy()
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
    if (first == last) {
        // Out and back: the one byte stays selected.
        QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(m_pView, Qt::Key_Left, Qt::ShiftModifier);
    }
    QCOMPARE(m_pView->Selection().First(), first);
    QCOMPARE(m_pView->Selection().Last(), last);
    Settle();
    if (changedOffset >= 0)
        m_pAdapter->SetDriveBytes(RAM_BASE + std::uint32_t(changedOffset), {0x00});
    m_pAdapter->ClearLog();

    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pClipboard->text(), expected);
    // One read of the selection, after the access preamble.
    const auto commands = m_pAdapter->Commands();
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
    m_pBus->ArmFault(ESimFault::Fail, 4);  // the read's data
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QCOMPARE(pClipboard->text(), QStringLiteral("before"));
    // With the link closed nothing is read and nothing copied.
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pClipboard->text(), QStringLiteral("before"));
}

// The whole region: read in blocks, one line of text per line of the dump.
void CHexViewSelectionTest::copyWholeRegion()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QTest::keyClick(m_pView, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(m_pView->Selection().Size(), 0x8000u);
    m_pAdapter->ClearLog();
    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Reads(), 8);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(lines.size(), 2048);
    const std::vector<std::uint8_t> last = m_pAdapter->DriveBytes(0xFFF0, 16);
    const QByteArray lastHex = QByteArray(reinterpret_cast<const char*>(last.data()), 16).toHex(' ').toUpper();
    QCOMPARE(lines.back(), QStringLiteral("0000FFF0: ") + QString::fromLatin1(lastHex));
    QVERIFY(lines.front().startsWith(QStringLiteral("00008000: 01 08 0F")));
}

// The caret's values come from the repaint's read: moving the caret costs no traffic.
void CHexViewSelectionTest::caretValues()
{
    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()));
    QVERIFY(Activate());
    Settle();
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
    Settle();
    const std::uint8_t byLast = m_pAdapter->DriveByte(0xFFFF);
    QCOMPARE(m_pView->CaretValuesText(), FormatCaretValues(0xFFFF, &byLast, 1));

    // Nothing read: the address alone.
    m_pLink->Get()->Close();
    m_pView->Invalidate();
    Settle();
    QCOMPARE(m_pView->CaretValuesText(), FormatCaretValues(0xFFFF, nullptr, 0));
}

QTEST_MAIN(CHexViewSelectionTest)
#include "tst_HexViewSelection.moc"
