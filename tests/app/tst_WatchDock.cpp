// The Watch pane on the simulated drive: entries typed or refused, values sampled and given
// out by SampleTaken, an edit written through the write checks, a freeze that holds its value
// against the drive and is logged, and no edit or freeze beside a script.

#include "MainFrameFixture.h"

#include "app/WatchDock.h"
#include "drive/ActivityLog.h"
#include "drive/LabelSet.h"
#include "platform/ValueType.h"
#include "views/LabelsDock.h"
#include "views/PlotRecording.h"
#include "views/PlotWindow.h"
#include "views/WatchListModel.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QSignalSpy>

#include <atomic>

// Each test starts a main frame over the simulated drive through the fixture, then works the watch
// pane as a user would: commands by id, entries typed into the edit line, cells changed through
// the list model. Results are read back from three sides, the model's cells, the activity log and
// the drive's own bytes. Samples and the end of a worker arrive through the event loop, so those
// checks poll with QTRY, while effects that must be complete when a call returns are compared at
// once.
class TestWatchDock : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls slots with these exact names around the tests: initTestCase once, init and
    // cleanup around each test function.
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void editAndFreeze();
    void scriptLocksWrites();
    void plotFollowsChosenEntries();
    void watchFromTheLabelsPane();

private:
    CWatchDock* Dock() const { return Frame()->WatchDock(); }
    CWatchListModel* List() const { return Frame()->WatchList(); }
    void Type(const QString& strText)
    {
        Dock()->EntryEdit()->setText(strText);
        QTest::keyClick(Dock()->EntryEdit(), Qt::Key_Return);
    }
    // Finds a substring anywhere in the log, oldest line first, so a line logged earlier in the
    // same test also matches.
    bool Logged(const QString& strText) const
    {
        const CActivityLog* pLog = Frame()->ActivityLog();
        for (int i = 0; i < pLog->Count(); ++i) {
            if (pLog->Text(i).contains(strText))
                return true;
        }
        return false;
    }
    // Reads the adapter's bytes directly, so a check shows what reached the drive and not what the
    // pane displays.
    std::vector<std::uint8_t> Drive(std::uint32_t nAddress, std::uint32_t nCount) const
    {
        return m_pAdapter->DriveBytes(nAddress, nCount);
    }
};

void TestWatchDock::editAndFreeze()
{
    // As a u16 with the high byte first, 00 05 reads as 0 * 256 + 5 = 5.
    m_pAdapter->SetDriveBytes(0x8300, {0x00, 0x05});
    Start(true);
    Trigger(Frame(), ID_VIEW_WATCH);
    QVERIFY(!Dock()->isHidden());
    Type(QStringLiteral("0x8300:u33"));
    QCOMPARE(List()->Count(), 0);
    Type(QStringLiteral("0x8300:u16"));
    QCOMPARE(List()->Count(), 1);
    // An accepted entry empties the edit line.
    QVERIFY(Dock()->EntryEdit()->text().isEmpty());

    // The spy has to be attached before the watch starts, or the first sample could go uncounted.
    QSignalSpy samples(Dock(), &CWatchDock::SampleTaken);
    Frame()->StartWatch();
    QVERIFY(Frame()->IsWatchRunning());
    QTRY_VERIFY(!samples.isEmpty());
    QCOMPARE(List()->CellText(0, CWatchListModel::ColValue), QStringLiteral("5"));
    // Argument 1 carries one optional value per list entry, in list order.
    const auto values = samples.first().at(1).value<std::vector<std::optional<std::int64_t>>>();
    // QCOMPARE leaves the test on a mismatch, so values[0] is not reached with an empty vector.
    QCOMPARE(values.size(), std::size_t(1));
    QCOMPARE(*values[0], std::int64_t(5));

    // An edit goes out through the write checks: a value too big for u16 is refused.
    const QModelIndex value = List()->index(0, CWatchListModel::ColValue);
    QVERIFY(List()->flags(value) & Qt::ItemIsEditable);
    // setData returns true even for the refused 70000 (u16 ends at 65535), so only the unchanged
    // drive bytes show the refusal.
    QVERIFY(List()->setData(value, QStringLiteral("70000")));
    QCOMPARE(Drive(0x8300, 2), (std::vector<std::uint8_t>{0x00, 0x05}));
    QVERIFY(List()->setData(value, QStringLiteral("0x1234")));
    // Compared without polling: the write has reached the drive by the time setData returns.
    QCOMPARE(Drive(0x8300, 2), (std::vector<std::uint8_t>{0x12, 0x34}));
    // The cell shows decimal: 0x12 * 256 + 0x34 = 4608 + 52 = 4660.
    QTRY_COMPARE(List()->CellText(0, CWatchListModel::ColValue), QStringLiteral("4660"));
    // The first value, 5, is not counted as a change; the step from 5 to 4660 is the one.
    QTRY_COMPARE(List()->CellText(0, CWatchListModel::ColChanges), QStringLiteral("1"));

    // Frozen at the value shown: the drive's own change is overwritten at the next sample.
    QVERIFY(List()->setData(List()->index(0, CWatchListModel::ColFreeze), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(List()->IsFrozen(0));
    QVERIFY(Logged(QStringLiteral("Freeze of 0x00008300:u16 at 4660 started")));
    m_pAdapter->SetDriveBytes(0x8300, {0x00, 0x00});
    QTRY_COMPARE(Drive(0x8300, 2), (std::vector<std::uint8_t>{0x12, 0x34}));
    QVERIFY(List()->setData(List()->index(0, CWatchListModel::ColFreeze), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(Logged(QStringLiteral("Freeze of 0x00008300:u16 stopped")));
    m_pAdapter->SetDriveBytes(0x8300, {0x00, 0x07});
    // Seeing 7 proves a sample ran after the freeze ended, so the drive check that follows would
    // catch a freeze that still wrote 4660.
    QTRY_COMPARE(List()->CellText(0, CWatchListModel::ColValue), QStringLiteral("7"));
    QCOMPARE(Drive(0x8300, 2), (std::vector<std::uint8_t>{0x00, 0x07}));
    Frame()->EndWatch();
    QVERIFY(!Frame()->IsWatchRunning());
}

void TestWatchDock::scriptLocksWrites()
{
    Start(true);
    Trigger(Frame(), ID_VIEW_WATCH);
    Type(QStringLiteral("0x8300:u8"));
    Frame()->StartWatch();
    // A freeze holds the value shown, so one has to be sampled first.
    QTRY_VERIFY(!List()->ValueText(0).isEmpty());
    QVERIFY(List()->setData(List()->index(0, CWatchListModel::ColFreeze), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(List()->IsFrozen(0));

    // Atomic because the test's thread sets it while the script's thread spins on it.
    std::atomic<bool> bRelease{false};
    // A failed check returns early: the script ends all the same, so the frame can close.
    struct SRelease
    {
        std::atomic<bool>& bFlag;
        ~SRelease() { bFlag = true; }
    } release{bRelease};
    // Answers the file question without a dialog; the thread procedure below does not read the
    // file.
    Frame()->SetScriptFileChooser([](QWidget*, const SFileQuestion&) { return QStringLiteral("/tmp/s.txt"); });
    Frame()->SetScriptThreadProc([&](SScriptJob job) {
        while (!bRelease.load())
            std::this_thread::yield();
        // This report is what lets the frame leave its script state; returning from the procedure
        // comes after it.
        job.pSink->Finished(EWorker::Script);
        return 0u;
    });
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(Frame()->IsScriptRunning());
    QVERIFY(!(List()->flags(List()->index(0, CWatchListModel::ColValue)) & Qt::ItemIsEditable));
    QVERIFY(!(List()->flags(List()->index(0, CWatchListModel::ColFreeze)) & Qt::ItemIsUserCheckable));
    // The freeze is ended, not just locked: the entry no longer counts as frozen while the script
    // runs.
    QVERIFY(!List()->IsFrozen(0));
    QVERIFY(Logged(QStringLiteral("Freezes ended: a script runs")));
    bRelease = true;
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QVERIFY(List()->flags(List()->index(0, CWatchListModel::ColValue)) & Qt::ItemIsEditable);
}

void TestWatchDock::plotFollowsChosenEntries()
{
    // Two different bytes, so a trace that followed the wrong row would show 0x11 instead of 0x22.
    m_pAdapter->SetDriveBytes(0x8300, {0x11, 0x22});
    Start(true);
    Trigger(Frame(), ID_VIEW_WATCH);
    Type(QStringLiteral("0x8300:u8"));
    Type(QStringLiteral("0x8301:u8"));
    // The selection at the moment the plot opens picks the traces: row 1 alone gives one trace.
    Dock()->Table()->selectRow(1);
    Frame()->OpenWatchPlot();
    CPlotWindow* pPlot = Frame()->PlotWindow();
    QVERIFY(pPlot != nullptr);
    // A reference to the plot's live recording, so the later checks see samples as they are added.
    const CPlotRecording& recording = pPlot->Recording();
    QCOMPARE(recording.TraceCount(), std::size_t(1));
    QCOMPARE(recording.Traces()[0].strName, Dock()->EntryNames()[1]);

    Frame()->StartWatch();
    QTRY_VERIFY(recording.SampleCount() >= 2);
    QCOMPARE(recording.Value(0, 0), std::optional<double>(0x22));
    Frame()->EndWatch();

    // A second run's clock starts at 0 again; the plot's goes on, after a gap.
    const std::size_t nFirstRun = recording.SampleCount();
    const double tEnd = recording.Time(nFirstRun - 1);
    // Started again at once: the first run's Finished, still queued, leaves the new run be.
    Frame()->StartWatch();
    // Runs the event loop long enough for that queued Finished to be delivered before the check.
    QTest::qWait(100);
    QVERIFY(Frame()->IsWatchRunning());
    // The gap takes an index of its own: after 5 samples (0 to 4), index 5 is the gap and 6 the
    // first new sample, hence two more.
    QTRY_VERIFY(recording.SampleCount() >= nFirstRun + 2);
    Frame()->EndWatch();
    QVERIFY(recording.IsGap(nFirstRun));
    QVERIFY(recording.Time(nFirstRun + 1) >= tEnd);
    QCOMPARE(recording.Value(nFirstRun + 1, 0), std::optional<double>(0x22));

    // A changed list starts the recording again over every entry.
    Type(QStringLiteral("0x8302:u8"));
    QCOMPARE(recording.TraceCount(), std::size_t(3));
    // No watch is running here, so no new sample can slip in before the count is compared.
    QCOMPARE(recording.SampleCount(), std::size_t(0));
}

void TestWatchDock::watchFromTheLabelsPane()
{
    Start(true);
    SLabel label;
    label.strName = QStringLiteral("speed");
    label.nAddress = 0x8310;
    label.type = ParseValueType(QStringLiteral("u16le"));
    label.nLength = 2;
    QVERIFY(Frame()->Labels()->Add(label));
    QTableView* pTable = Frame()->LabelsDock()->Table();
    pTable->selectRow(0);
    const QList<QAction*> actions = pTable->actions();
    // The table must offer exactly one action, since the next line triggers the first without
    // looking at its text.
    QCOMPARE(actions.size(), 1);
    actions.first()->trigger();
    // This test never triggers the view command; the label's action has to show the pane itself.
    QVERIFY(!Dock()->isHidden());
    QCOMPARE(List()->Count(), 1);
    // The entry goes by the label's name, not by its address.
    QCOMPARE(Dock()->EntryNames(), QStringList{QStringLiteral("speed")});
}

// QTEST_MAIN creates the QApplication that the frame's widgets need.
QTEST_MAIN(TestWatchDock)
#include "tst_WatchDock.moc"
