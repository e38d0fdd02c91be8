// The hex view on the simulated adapter: the context menu and its commands, auto refresh and
// the goto dialog.

#include "HexViewFixture.h"

#include "platform/NumEdit.h"
#include "platform/DialogTemplate.h"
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

// Drives the hex view through its context menu, the refresh commands and the goto dialog, and
// checks the outcome on the simulated adapter's command log and the view's layout. Menus and
// dialogs are handled by callbacks that are set up before the command which opens them. These
// callbacks record what they see in local variables and close the popup, and the test compares
// those variables afterwards. Where reads are counted, pending paints are settled and the log is
// cleared first, so that only the command under test is counted.
class CHexViewCommandsTest : public QObject, private CHexViewFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and again around each data row,
    // so no row inherits a view, a log or a caret from the row before.
    void init() { InitFixture(); }
    void cleanup() { CleanupFixture(); }

    // Qt Test pairs a function with its rows by the _data suffix, so the two have to be renamed
    // together.
    void contextMenu_data();
    void contextMenu();
    void contextMenuSelectionCommands();
    void autoRefreshOnAndOff();
    void refreshPeriods_data();
    void refreshPeriods();
    void gotoDialog_data();
    void gotoDialog();
};

void CHexViewCommandsTest::contextMenu_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("shiftF10");
    QTest::newRow("mouse: at the click") << false << false;
    QTest::newRow("keyboard: under the caret") << true << false;
    QTest::newRow("Shift+F10: under the caret") << true << true;
}

void CHexViewCommandsTest::contextMenu()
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
    // A second digit is typed here so that a half-entered byte is pending at 0x35 when the menu
    // opens; the checks at the end need one to be dropped.
    QTest::keyClicks(m_pView, "7");
    const QRect rcCell = HexCell(3, 5);
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    // QRect::bottom() is the last row of pixels inside the cell, so adding 1 gives the first row
    // below it: a menu opened by keyboard leaves the byte uncovered.
    const QPoint ptWanted = keyboard ? m_pView->viewport()->mapToGlobal(rcCell.bottomLeft() + QPoint(0, 1)) : ptClick;
    QPoint ptMenu;
    QStringList texts;
    // Starts as true, the opposite of what is expected, so the check below also fails if the "Auto
    // refresh" entry is never found.
    bool bChecked = true;
    const auto inspect = [&](QMenu* pMenu) {
        ptMenu = pMenu->pos();
        for (const QAction* pAction : pMenu->actions()) {
            if (pAction->isSeparator())
                continue;
            // Separators are skipped above, so this list holds only the commands, in menu order.
            texts << pAction->text();
            if (pAction->text() == "&Auto refresh")
                bChecked = pAction->isChecked();
            // Without a selection there is nothing to copy or download.
            if (pAction->text() == "&Copy" || pAction->text().startsWith("Download"))
                QVERIFY(!pAction->isEnabled());
        }
        pMenu->close();
    };
    if (shiftF10) {
        // The callback has to be armed before the key press, because the press itself brings up
        // the menu.
        WhenVisible([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    [&inspect](QWidget* p) { inspect(static_cast<QMenu*>(p)); });
        QTest::keyClick(m_pView, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        OpenMenu(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, ptClick, inspect);
    }
    // The platform may nudge a popup by its frame margins, a few pixels at most.
    QVERIFY2((ptMenu - ptWanted).manhattanLength() <= 8,
             qPrintable(QStringLiteral("menu at %1,%2").arg(ptMenu.x()).arg(ptMenu.y())));
    QCOMPARE(texts, (QStringList{"&Goto\u2026", "&Refresh", "&Auto refresh", "Auto refresh &every", "&Copy",
                                 "Download &selection\u2026", "&Label\u2026", "&Watch", "Compare &with\u2026", "S&top Comparing"}));
    QVERIFY(!bChecked);
    QCOMPARE(m_pView->Nibble(), 0u);  // the held digit is dropped
    QCOMPARE(m_pView->CaretRect().left(), rcCell.left());  // and the caret is back on the high digit

    // "Refresh" repaints, which reads.
    Settle();
    // Closing the first menu may leave repaints behind, and each repaint reads. They are settled
    // and forgotten here so that the count of 1 belongs to "Refresh".
    m_pAdapter->ClearLog();
    OpenMenu(QContextMenuEvent::Mouse, ptClick, [](QMenu* pMenu) {
        // This index counts separators as well, unlike the list of texts above, so it reaches
        // "Refresh" only while the entry stays second in the menu.
        pMenu->setActiveAction(pMenu->actions().at(1));
        QTest::keyClick(pMenu, Qt::Key_Return);
    });
    QTRY_COMPARE(Reads(), 1);
    QVERIFY(Writes().isEmpty());
}

void CHexViewCommandsTest::contextMenuSelectionCommands()
{
    QVERIFY(MakeView(IDR_RAM_EXTERNAL_VIEW));
    QVERIFY(Activate());
    // Row 1, byte 3 is offset 0x13 and becomes the fixed end of the selection. Shift+Down adds
    // 0x10 and Shift+Right adds 1, which gives 0x24. With the base of 0x400000 these are the
    // 0x400013 and 0x400024 expected from the signal.
    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(1, 3).center());
    QTest::keyClick(m_pView, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    QSignalSpy spy(m_pView, &CHexViewBase::DownloadRequested);
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    const auto choose = [](const QString& strText) {
        // The text is captured by value because the returned callback outlives the parameter it
        // was made from.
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

    OpenMenu(QContextMenuEvent::Mouse, ptClick, choose(QStringLiteral("Download &selection\u2026")));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.front().at(0).value<quint32>(), 0x400013u);
    QCOMPARE(spy.front().at(1).value<quint32>(), 0x400024u);

    // Emptied first so that text left from earlier cannot satisfy the checks below.
    QGuiApplication::clipboard()->clear();
    OpenMenu(QContextMenuEvent::Mouse, ptClick, choose(QStringLiteral("&Copy")));
    // The first copied line starts at the first selected byte, 0x13, not at its row's start; the
    // next one starts at the row boundary, 0x20.
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("00400013: ")));
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n00400020: ")));
}

void CHexViewCommandsTest::autoRefreshOnAndOff()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    const auto chooseAutoRefresh = [](bool& bCheckedBefore) {
        // Holds a reference to the caller's variable, which therefore has to live until the menu
        // has been handled.
        return [&bCheckedBefore](QMenu* pMenu) {
            QAction* pAction = pMenu->actions().at(2);
            // Read before Return is pressed, since choosing the entry flips the state.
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
    // Waits for a second read because a single one could come from one stray repaint. Three
    // periods, 6 s at the default of 2 s, leave a whole period to spare.
    QTRY_COMPARE_WITH_TIMEOUT(Reads(), 2, 3 * CHexViewBase::AUTO_REFRESH_MS);

    // bChecked is false from the first opening, so finding it true proves that this callback ran
    // and saw the check mark.
    OpenMenu(QContextMenuEvent::Mouse, ptClick, chooseAutoRefresh(bChecked));
    QVERIFY(bChecked);
    QVERIFY(!m_pView->IsAutoRefresh());

    bool bCheckedAfter = true;
    OpenMenu(QContextMenuEvent::Mouse, ptClick, [&bCheckedAfter](QMenu* pMenu) {
        bCheckedAfter = pMenu->actions().at(2)->isChecked();
        pMenu->close();
    });
    QVERIFY(!bCheckedAfter);
}

// "Auto refresh every" offers the periods; choosing one switches auto refresh on at that
// period, and the menu shows it checked the next time.
void CHexViewCommandsTest::refreshPeriods_data()
{
    QTest::addColumn<QString>("strText");
    QTest::addColumn<int>("nMs");
    // The default period is a case too: choosing it changes no period but still has to switch auto
    // refresh on.
    QTest::newRow("2 s") << "2 s" << 2000;
    QTest::newRow("1 s") << "1 s" << 1000;
    QTest::newRow("500 ms") << "500 ms" << 500;
    QTest::newRow("200 ms") << "200 ms" << 200;
    QTest::newRow("100 ms") << "100 ms" << 100;
}

void CHexViewCommandsTest::refreshPeriods()
{
    QFETCH(QString, strText);
    QFETCH(int, nMs);
    QVERIFY(MakeView());
    QVERIFY(Activate());
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    QCOMPARE(m_pView->RefreshPeriod(), CHexViewBase::AUTO_REFRESH_MS);  // the default

    QStringList periods;
    QString strChecked;
    const auto choose = [&](bool bChoose) {
        // bChoose is a parameter that ends with the outer call, so it is copied; the test's own
        // variables outlive the callback and are taken by reference.
        return [&, bChoose](QMenu* pMenu) {
            QMenu* pPeriods = nullptr;
            for (QAction* pAction : pMenu->actions()) {
                // The periods' submenu is recognised by being an entry with a menu of its own. If
                // another entry gained a submenu, the last one would win.
                if (pAction->menu() != nullptr)
                    pPeriods = pAction->menu();
            }
            QVERIFY(pPeriods != nullptr);
            periods.clear();
            for (QAction* pAction : pPeriods->actions()) {
                periods << pAction->text();
                // The mark is noted before the entry is triggered, so the first opening reports
                // the old period, "2 s", whichever one is chosen; the second opening reports the
                // new one.
                if (pAction->isChecked())
                    strChecked = pAction->text();
                if (bChoose && pAction->text() == strText)
                    pAction->trigger();
            }
            pMenu->close();
        };
    };
    OpenMenu(QContextMenuEvent::Mouse, ptClick, choose(true));
    QCOMPARE(periods, (QStringList{"2 s", "1 s", "500 ms", "200 ms", "100 ms"}));
    QCOMPARE(strChecked, QStringLiteral("2 s"));
    QVERIFY(m_pView->IsAutoRefresh());
    QCOMPARE(m_pView->RefreshPeriod(), nMs);
    QVERIFY(m_pView->IsRefreshTimerActive());
    OpenMenu(QContextMenuEvent::Mouse, ptClick, choose(false));
    QCOMPARE(strChecked, strText);

    // The short periods read again and again well within the default's two seconds.
    if (nMs <= 200) {
        Settle();
        m_pAdapter->ClearLog();
        // The limit is 1900 ms, just short of one default period, so a timer still running at 2 s
        // could not deliver three reads. At 200 ms about nine fit.
        QTRY_VERIFY_WITH_TIMEOUT(Reads() >= 3, CHexViewBase::AUTO_REFRESH_MS - 100);
    }
    // Switched off and on again, auto refresh keeps the chosen period.
    m_pView->OnAutoRefresh();
    QVERIFY(!m_pView->IsRefreshTimerActive());
    m_pView->OnAutoRefresh();
    QCOMPARE(m_pView->RefreshPeriod(), nMs);
}

void CHexViewCommandsTest::gotoDialog_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enter");       // Enter instead of the "Goto" button
    QTest::addColumn<int>("startLines");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("topLine");     // -1: the last page

    // The internal RAM view covers 0x8000 up to but not including 0x10000, so this is the first
    // address past its end.
    QTest::newRow("end address refused") << 133u << "0x10000" << false << 0 << false << 0 << 0;
    // 32767 is 0x7FFF, one byte below the base.
    QTest::newRow("below the base refused") << 133u << "32767" << false << 0 << false << 0 << 0;
    QTest::newRow("empty refused") << 133u << "" << false << 0 << false << 0 << 0;
    QTest::newRow("malformed refused") << 133u << "8000h" << true << 0 << false << 0 << 0;
    QTest::newRow("base: view to the top") << 133u << "0x8000" << false << 50 << true << 0 << 0;
    QTest::newRow("last page") << 133u << "0xFFF5" << false << 0 << true << 0x7FF5 << -1;
    // 36869 is 0x9005, offset 0x1005. Its line, 0x100, becomes the top one because enough lines
    // follow it.
    QTest::newRow("decimal, Enter") << 133u << "36869" << true << 0 << true << 0x1005 << 0x100;
    QTest::newRow("ROM's last byte") << 132u << "0x9ffff" << false << 0 << true << 0x1FFFF << -1;
    QTest::newRow("ROM refuses a RAM address") << 132u << "0x8000" << false << 0 << false << 0 << 0;
}

void CHexViewCommandsTest::gotoDialog()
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
    // Moves the caret off byte 0, so that the dialog has to open at the caret, 0x8001 for internal
    // RAM, and not merely at the base. The positions to compare with are taken after this, as the
    // key may scroll.
    QTest::keyClick(m_pView, Qt::Key_Right);
    const int nCaretBefore = layout.Caret();
    const int nScrollBefore = layout.ScrollY();

    QString strCaption;
    QString strOpenedAt;
    bool bAllSelected = false;
    bool bStayedOpen = false;
    ReportList messagesWhileOpen;
    // Armed before OnGoto(), which does not return until the dialog is closed.
    WhenVisible(
        [] { return qobject_cast<CDriveGotoDlg*>(QApplication::activeModalWidget()); },
        [&](QWidget* pWidget) {
            auto* pDlg = static_cast<CDriveGotoDlg*>(pWidget);
            strCaption = pDlg->windowTitle();
            QVERIFY(pDlg->m_pEditAddress);
            // It opens at the caret, all selected: typing replaces it.
            strOpenedAt = pDlg->m_pEditAddress->text();
            // Has to be evaluated before setText(), which replaces the text and its selection.
            bAllSelected = pDlg->m_pEditAddress->selectedText() == strOpenedAt;
            pDlg->m_pEditAddress->setText(text);
            if (enter)
                QTest::keyClick(pDlg->m_pEditAddress, Qt::Key_Return);
            else
                pDlg->GotoButton()->click();
            // The click or key is handled at once, so visibility at this point tells a refusal
            // from an accepted address.
            bStayedOpen = pDlg->isVisible();
            if (bStayedOpen) {
                // The error report arrives through the event loop, so it is awaited while the
                // dialog is still open. The copy taken next shows that it came before Cancel.
                QVERIFY(QTest::qWaitFor([this] { return !m_pLog->m_messages.isEmpty(); }));
                messagesWhileOpen = m_pLog->m_messages;
                QCOMPARE(pDlg->m_pEditAddress->text(), text);  // left for correction
                // Without this a refused address would keep the dialog open and OnGoto() from
                // returning.
                pDlg->CancelButton()->click();
            }
        });
    m_pView->OnGoto();

    QCOMPARE(strCaption, QStringLiteral("Drive goto"));
    QCOMPARE(strOpenedAt, QString::asprintf("0x%X", layout.BaseAddress() + std::uint32_t(nCaretBefore)));
    QVERIFY(bAllSelected);
    QCOMPARE(bStayedOpen, !accepted);
    if (accepted) {
        QVERIFY(m_pLog->m_messages.isEmpty());
        QCOMPARE(layout.Caret(), caret);
        // Taken from the layout, since the last page's top line depends on the region's size and
        // the window's height.
        const std::uint32_t nTop = topLine < 0 ? layout.Lines() - layout.PageLines() : std::uint32_t(topLine);
        QCOMPARE(layout.FirstLine(), nTop);
        QRect rc;
        QVERIFY(layout.CaretPlacement(rc));  // the caret is on the page
    } else {
        QCOMPARE(messagesWhileOpen, (ReportList{{EReport::Error, 157u}}));
        // A refusal must leave both the caret and the scroll position untouched.
        QCOMPARE(layout.Caret(), nCaretBefore);
        QCOMPARE(layout.ScrollY(), nScrollBefore);
    }
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included below, after
// the class is complete.
QTEST_MAIN(CHexViewCommandsTest)
#include "tst_HexViewCommands.moc"
