// Snapshots and compare in the main frame on the simulated drive: a snapshot taken, a byte
// written through the write bar, the live window compared with the snapshot (the Differences
// pane, the tint, F7, Copy, Stop), two snapshots compared, a snapshot saved, and Open Dump's
// refusals.

#include "MainFrameFixture.h"

#include "app/DifferencesDock.h"
#include "app/DumpFileDlg.h"
#include "platform/NumEdit.h"
#include "app/SnapshotsDock.h"
#include "platform/StatusCodes.h"
#include "tests/TestFiles.h"
#include "views/CompareSession.h"
#include "views/DifferencesModel.h"
#include "views/HexLinePainter.h"
#include "views/SnapshotList.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaEnum>
#include <QScrollBar>

namespace {

// It also has to lie in 0x8010 to 0x802F, the selection that compareTwoSnapshotsAndSave() takes
// its snapshots of.
constexpr std::uint32_t kWritten = 0x8023;  // on the third line: in sight at the window's start

// Pixels of exactly that colour in the view's viewport, as last painted.
int CountColor(CHexViewBase* pView, const QColor& color)
{
    // QWidget::grab() renders the viewport into a pixmap whose size is in device pixels, so the
    // count grows with the display scale. Callers therefore compare it only with zero.
    const QImage image = pView->viewport()->grab().toImage();
    // Alpha is forced to opaque here and for each pixel below, so only red, green and blue decide
    // a match.
    const QRgb rgb = color.rgb() | 0xFF000000;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000) == rgb ? 1 : 0;
    }
    return n;
}

} // namespace

// QtTest calls init() before and cleanup() after each test function, and again for each row of
// openDump_data(). The temporary folder belongs to the object instead, so files written in one row
// are still there in the next.
class TestSnapshots : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void compareLiveWithSnapshot();
    void compareTwoSnapshotsAndSave();
    void openDump_data();
    void openDump();
    void keysClashWithNoStandardKey();

private:
    // Internal RAM cleared, its window active.
    CHexViewBase* StartOnRam()
    {
        // 0x8000 bytes from 0x8000 fill the region up to 0xFFFF. They are set before Start(), so
        // the expected "00" bytes hold from the window's first read.
        m_pAdapter->SetDriveBytes(0x8000, std::vector<std::uint8_t>(0x8000, 0x00));
        Start(true);
        for (QMdiSubWindow* pWindow : Frame()->MdiArea()->subWindowList()) {
            auto* pChild = static_cast<CChildFrame*>(pWindow);
            if (pChild->TemplateId() == 133) {
                // The snapshot and compare commands work on the active window, so finding the view
                // is not enough: it has to be made active too.
                Frame()->MdiArea()->setActiveSubWindow(pChild);
                return pChild->View();
            }
        }
        // Reached when no window has that template; the tests check for null before they go on.
        return nullptr;
    }
    // Takes a snapshot through the menu command and returns once it has finished. QVERIFY expands
    // to a plain return on failure, which is why this helper and WriteBar() return void.
    void TakeSnapshot()
    {
        QVERIFY(CommandEnabled(Frame(), ID_DRIVE_TAKE_SNAPSHOT));
        Trigger(Frame(), ID_DRIVE_TAKE_SNAPSHOT);
        // The snapshot is finished by later events, so this waits with the event loop running.
        // Without it the caller would look at the list too early.
        QTRY_VERIFY(!Frame()->IsSnapshotRunning());
    }
    // Writes one byte as a user would, by filling the write bar's fields and clicking its button.
    // The comparison at the end reads the simulated drive directly, so it checks the write itself
    // and not what a view shows.
    void WriteBar(std::uint32_t nAddress, std::uint8_t nValue)
    {
        CDriveWriteDlgBar* pBar = Frame()->DriveWriteBar();
        pBar->AddressEdit()->setText(QString::asprintf("0x%X", unsigned(nAddress)));
        pBar->DataEdit()->setText(QString::asprintf("0x%02X", unsigned(nValue)));
        QTest::mouseClick(pBar->WriteButton(), Qt::LeftButton);
        QCOMPARE(m_pAdapter->DriveByte(nAddress), nValue);
    }
    QTemporaryDir m_dir;
};

void TestSnapshots::compareLiveWithSnapshot()
{
    CHexViewBase* pView = StartOnRam();
    QVERIFY(pView != nullptr);
    TakeSnapshot();
    CSnapshotList* pList = Frame()->Snapshots();
    QCOMPARE(pList->Count(), 1);
    QVERIFY(Frame()->SnapshotsDock()->isVisible());
    QCOMPARE(pList->CellText(0, CSnapshotList::ColName), QStringLiteral("Snapshot 1"));
    QCOMPARE(pList->CellText(0, CSnapshotList::ColRegion), QStringLiteral("RAM internal"));
    QCOMPARE(pList->CellText(0, CSnapshotList::ColRange), QStringLiteral("0x8000\u20130xFFFF"));
    // No range was selected, so the snapshot holds the whole region: 0x8000 to 0xFFFF is 0x8000
    // bytes.
    QCOMPARE(pList->At(0).pSource->Bytes().size(), std::size_t(0x8000));

    WriteBar(kWritten, 0x5A);
    QVERIFY(Frame()->CompareActiveWith(0));
    // The live side has to be read from the drive before there are differences to look at, hence
    // the wait.
    QTRY_VERIFY(!Frame()->IsSnapshotRunning());
    QCOMPARE(Frame()->ComparedView(), pView);

    // Exactly the written byte, in the pane and tinted in the view.
    CDifferencesModel* pDiffs = Frame()->Differences();
    QVERIFY(Frame()->DifferencesDock()->isVisible());
    QCOMPARE(pDiffs->Count(), 1);
    QCOMPARE(pDiffs->CellText(0, CDifferencesModel::ColStart), QStringLiteral("0x00008023"));
    QCOMPARE(pDiffs->CellText(0, CDifferencesModel::ColLength), QStringLiteral("1"));
    QCOMPARE(pDiffs->CellText(0, CDifferencesModel::ColBytes), QStringLiteral("00 \u2192 5A"));
    pView->Invalidate();
    // The tint appears only with the repaint that Invalidate() asks for, so this is retried. Once
    // it holds, the two neighbours can be checked at once, because they belong to the same
    // painting.
    QTRY_VERIFY(pView->IsDifferenceDrawn(kWritten));
    QVERIFY(!pView->IsDifferenceDrawn(kWritten - 1));
    QVERIFY(!pView->IsDifferenceDrawn(kWritten + 1));
    const SHexColors colors = HexColors(pView->palette());
    // The written byte has changed on the drive and also differs from the snapshot. Were the two
    // colours equal, the pixel count below could not tell which mark was drawn.
    QVERIFY(colors.differs != colors.changed);
    QVERIFY(CountColor(pView, colors.differs) > 0);

    // Live as the view repaints: a second write shows at the next read, a write back to the
    // snapshot's byte leaves the list.
    WriteBar(kWritten + 2, 0x77);
    pView->Invalidate();
    QTRY_COMPARE(pDiffs->Count(), 2);
    WriteBar(kWritten, 0x00);
    pView->Invalidate();
    QTRY_COMPARE(pDiffs->Count(), 1);
    // 0x8023 holds 00 again, as in the snapshot, so only the second write at 0x8023 + 2 = 0x8025
    // is left.
    QCOMPARE(pDiffs->CellText(0, CDifferencesModel::ColStart), QStringLiteral("0x00008025"));

    // F7 moves the caret there, Shift+F7 back; nothing beyond is said, not done.
    QVERIFY(pView->SelectRange(0x8000, 0x8000));
    QCOMPARE(Frame()->Actions(ID_DRIVE_NEXT_DIFFERENCE).front()->shortcut(), QKeySequence(Qt::Key_F7));
    QCOMPARE(Frame()->Actions(ID_DRIVE_PREVIOUS_DIFFERENCE).front()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F7));
    Trigger(Frame(), ID_DRIVE_NEXT_DIFFERENCE);
    QCOMPARE(pView->CaretAddress(), kWritten + 2);
    // 0x8025 is the only difference, so a second step forward finds none and must leave the caret
    // in place rather than wrap or move on.
    Trigger(Frame(), ID_DRIVE_NEXT_DIFFERENCE);
    QCOMPARE(pView->CaretAddress(), kWritten + 2);
    // The caret is put behind the difference, so that the step back has something to find.
    QVERIFY(pView->SelectRange(0x8100, 0x8100));
    Trigger(Frame(), ID_DRIVE_PREVIOUS_DIFFERENCE);
    QCOMPARE(pView->CaretAddress(), kWritten + 2);

    // A copied row is the start address, the length with a plus sign, then the bytes before and
    // after, ended by a newline.
    Frame()->DifferencesDock()->CopyRows();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("0x00008025  +1  00 \u2192 77\n"));

    Trigger(Frame(), ID_DRIVE_STOP_COMPARE);
    QVERIFY(pView->Compare() == nullptr);
    QCOMPARE(pDiffs->Count(), 0);
    pView->Invalidate();
    QTRY_VERIFY(!pView->IsDifferenceDrawn(kWritten + 2));
    // The colour has to be gone from the whole viewport, not just from the byte that was tinted
    // last.
    QCOMPARE(CountColor(pView, colors.differs), 0);
    QVERIFY(!CommandEnabled(Frame(), ID_DRIVE_NEXT_DIFFERENCE));
}

void TestSnapshots::compareTwoSnapshotsAndSave()
{
    CHexViewBase* pView = StartOnRam();
    QVERIFY(pView != nullptr);
    // The selection only.
    QVERIFY(pView->SelectRange(0x8010, 0x802F));
    TakeSnapshot();
    WriteBar(kWritten, 0xA5);
    // The selection still stands after the write, so both snapshots cover the same range and
    // differ in the written byte alone.
    TakeSnapshot();
    CSnapshotList* pList = Frame()->Snapshots();
    QCOMPARE(pList->Count(), 2);
    QCOMPARE(pList->CellText(0, CSnapshotList::ColRange), QStringLiteral("0x8010\u20130x802F"));
    QVERIFY(pList->Rename(1, QStringLiteral("after")));

    // A view over the second, compared with the first: no drive read needed.
    CHexViewBase* pSnapView = Frame()->OpenSnapshot(1);
    QVERIFY(pSnapView != nullptr);
    QCOMPARE(Frame()->ActiveView(), pSnapView);
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("after (snapshot, read-only)"));
    QVERIFY(!pSnapView->Source()->IsLive());
    QVERIFY(!pSnapView->Source()->CanWriteAt(0x8010));
    // The active window now shows stored bytes and not the drive, so there is nothing live to take
    // a snapshot of.
    QVERIFY(!CommandEnabled(Frame(), ID_DRIVE_TAKE_SNAPSHOT));
    QVERIFY(pList->Rename(1, QStringLiteral("after the write")));
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("after the write (snapshot, read-only)"));
    QVERIFY(Frame()->CompareActiveWith(0));
    // Both sides are already in memory, so the result is there when the call returns. The live
    // comparison has to wait at this point.
    QVERIFY(!Frame()->IsSnapshotRunning());
    QCOMPARE(Frame()->Differences()->Count(), 1);
    QCOMPARE(Frame()->Differences()->CellText(0, CDifferencesModel::ColBytes), QStringLiteral("00 \u2192 A5"));

    // Saved raw, as a download writes its file; a folder that is not there is reported.
    const QString strPath = m_dir.filePath(QStringLiteral("first.bin"));
    QVERIFY(Frame()->SaveSnapshot(0, strPath));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Snapshot 0 was taken before the write, so its file is 0x20 zero bytes without any header.
    QCOMPARE(file.readAll(), QByteArray(0x20, '\0'));
    QVERIFY(!Frame()->SaveSnapshot(0, m_dir.filePath(QStringLiteral("no/such/folder/x.bin"))));
    QCOMPARE(Frame()->StatusError()->Text(), StatusText(STATUS_FILE_ERROR));

    // Deleted from the list; the window showing it keeps its bytes.
    Frame()->DeleteSnapshot(1);
    QCOMPARE(pList->Count(), 1);
    QCOMPARE(pSnapView->Source()->Size(), 0x20u);
}

void TestSnapshots::openDump_data()
{
    // QtTest runs openDump() once per row. An empty range marks a refusal, and only then do reason
    // and startAtFault count.
    QTest::addColumn<int>("size");      // -1: no file
    QTest::addColumn<QString>("start");  // empty: the active window's region's start
    QTest::addColumn<QString>("range");  // empty: refused
    QTest::addColumn<QString>("reason"); // part of the refusal
    QTest::addColumn<bool>("startAtFault");

    QTest::newRow("whole region") << 0x8000 << "" << "0x8000\u20130xFFFF" << "" << false;
    // The last address is start + size - 1: 0xFFF0 + 16 - 1 = 0xFFFF, just inside the region. The
    // next row has one byte more and would end at 0x10000.
    QTest::newRow("shorter: covers what it holds") << 16 << "0xFFF0" << "0xFFF0\u20130xFFFF" << "" << false;
    QTest::newRow("runs past the region's end") << 17 << "0xFFF0" << ""
                                                << "d.bin runs past the region's end: 17 bytes from 0xFFF0" << false;
    QTest::newRow("start in no region") << 16 << "0x7000" << "" << "0x7000 is in no region" << true;
    QTest::newRow("start not a number") << 16 << "0xZZ" << "" << "0xZZ is not an address" << true;
    QTest::newRow("empty file") << 0 << "" << "" << "d.bin is empty" << false;
    QTest::newRow("no file") << -1 << "" << "" << "No such file" << false;
}

void TestSnapshots::openDump()
{
    QFETCH(int, size);
    QFETCH(QString, start);
    QFETCH(QString, range);
    QFETCH(QString, reason);
    QFETCH(bool, startAtFault);
    QVERIFY(StartOnRam() != nullptr);
    const QString strPath = m_dir.filePath(QStringLiteral("d.bin"));
    // The rows share one folder, so a file left by an earlier row would spoil the "no file" row.
    QFile::remove(strPath);
    if (size >= 0)
        QVERIFY(WriteFile(strPath, QByteArray(size, char(0x3C))));
    // Counted before the call: a refusal must leave the number as it is, a success adds exactly
    // one window.
    const int nWindows = int(Frame()->MdiArea()->subWindowList().size());

    QString strWhy;
    bool bStartAtFault = false;
    const bool bOpened = Frame()->OpenDump(strPath, start, strWhy, bStartAtFault);

    QCOMPARE(bOpened, !range.isEmpty());
    if (!bOpened) {
        QVERIFY2(strWhy.contains(reason), qPrintable(strWhy));
        QCOMPARE(bStartAtFault, startAtFault);
        QCOMPARE(Frame()->Snapshots()->Count(), 0);
        QCOMPARE(int(Frame()->MdiArea()->subWindowList().size()), nWindows);
        // The dialog says the same reason and is not accepted.
        CDumpFileDlg dlg(Frame(), QStringLiteral("Open Dump"), start,
                         [this](const QString& strFile, const QString& strAt, QString& strReason, bool& bAtStart) {
                             return Frame()->OpenDump(strFile, strAt, strReason, bAtStart);
                         });
        dlg.FileEdit()->setText(strPath);
        QPushButton* pOk = nullptr;
        for (QAbstractButton* pButton : dlg.findChild<QDialogButtonBox*>()->buttons()) {
            // Found by role, so the test does not depend on the button's label.
            if (dlg.findChild<QDialogButtonBox*>()->buttonRole(pButton) == QDialogButtonBox::AcceptRole)
                pOk = qobject_cast<QPushButton*>(pButton);
        }
        QVERIFY(pOk != nullptr);
        QTest::mouseClick(pOk, Qt::LeftButton);
        // A new dialog's result is already Rejected, so this shows that the click did not accept
        // it.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        bool bShown = false;
        // The dialog is never shown, so isVisible() would be false for every label. isHidden()
        // tells whether the label itself was hidden explicitly.
        for (const QLabel* pLabel : dlg.findChildren<QLabel*>())
            bShown = bShown || (pLabel->text() == strWhy && !pLabel->isHidden());
        QVERIFY2(bShown, qPrintable(strWhy));
        return;
    }
    QCOMPARE(Frame()->Snapshots()->CellText(0, CSnapshotList::ColName), QStringLiteral("d.bin"));
    QCOMPARE(Frame()->Snapshots()->CellText(0, CSnapshotList::ColRange), range);
    QCOMPARE(int(Frame()->MdiArea()->subWindowList().size()), nWindows + 1);
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("d.bin (snapshot, read-only)"));
}

void TestSnapshots::keysClashWithNoStandardKey()
{
    Start(true);
    const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (const int nId : {ID_DRIVE_TAKE_SNAPSHOT, ID_DRIVE_NEXT_DIFFERENCE, ID_DRIVE_PREVIOUS_DIFFERENCE}) {
        const QKeySequence key = Frame()->Actions(nId).front()->shortcut();
        QVERIFY(!key.isEmpty());
        for (int i = 0; i < standard.keyCount(); ++i) {
            // The bindings are those of the platform the test runs on, so a clash that exists only
            // on another platform shows up only there.
            const auto bindings = QKeySequence::keyBindings(QKeySequence::StandardKey(standard.value(i)));
            QVERIFY2(!bindings.contains(key), qPrintable(key.toString() + " is " + standard.key(i)));
        }
        // Nor does another command of the menus have it.
        for (QAction* pAction : Frame()->findChildren<QAction*>()) {
            // Several actions may carry the same command, so the command ids are compared and not
            // the action pointers. Actions without a shortcut never match, since the key was
            // checked to be non-empty.
            if (pAction->shortcut() == key)
                QCOMPARE(pAction->property("commandId").toInt(), nId);
        }
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition.
QTEST_MAIN(TestSnapshots)
#include "tst_Snapshots.moc"
