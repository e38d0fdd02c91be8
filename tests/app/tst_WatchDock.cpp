// The Watch pane on the simulated drive: entries typed or refused, values sampled and given
// out by SampleTaken, an edit written through the write checks, a freeze that holds its value
// against the drive and is logged, and no edit or freeze beside a script.

#include "MainFrameFixture.h"

#include "app/WatchDock.h"
#include "drive/ActivityLog.h"
#include "views/WatchListModel.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <atomic>

class TestWatchDock : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void editAndFreeze();
    void scriptLocksWrites();

private:
    CWatchDock* Dock() const { return Frame()->WatchDock(); }
    CWatchListModel* List() const { return Frame()->WatchList(); }
    void Type(const QString& strText)
    {
        Dock()->EntryEdit()->setText(strText);
        QTest::keyClick(Dock()->EntryEdit(), Qt::Key_Return);
    }
    bool Logged(const QString& strText) const
    {
        const CActivityLog* pLog = Frame()->ActivityLog();
        for (int i = 0; i < pLog->Count(); ++i) {
            if (pLog->Text(i).contains(strText))
                return true;
        }
        return false;
    }
    std::vector<std::uint8_t> Drive(std::uint32_t nAddress, std::uint32_t nCount) const
    {
        return m_pAdapter->DriveBytes(nAddress, nCount);
    }
};

void TestWatchDock::editAndFreeze()
{
    m_pAdapter->SetDriveBytes(0x8300, {0x00, 0x05});
    Start(true);
    Trigger(Frame(), ID_VIEW_WATCH);
    QVERIFY(!Dock()->isHidden());
    Type(QStringLiteral("0x8300:u33"));
    QCOMPARE(List()->Count(), 0);
    Type(QStringLiteral("0x8300:u16"));
    QCOMPARE(List()->Count(), 1);
    QVERIFY(Dock()->EntryEdit()->text().isEmpty());

    QSignalSpy samples(Dock(), &CWatchDock::SampleTaken);
    Frame()->StartWatch();
    QVERIFY(Frame()->IsWatchRunning());
    QTRY_VERIFY(!samples.isEmpty());
    QCOMPARE(List()->CellText(0, CWatchListModel::ColValue), QStringLiteral("5"));
    const auto values = samples.first().at(1).value<std::vector<std::optional<std::int64_t>>>();
    QCOMPARE(values.size(), std::size_t(1));
    QCOMPARE(*values[0], std::int64_t(5));

    // An edit goes out through the write checks: a value too big for u16 is refused.
    const QModelIndex value = List()->index(0, CWatchListModel::ColValue);
    QVERIFY(List()->flags(value) & Qt::ItemIsEditable);
    QVERIFY(List()->setData(value, QStringLiteral("70000")));
    QCOMPARE(Drive(0x8300, 2), (std::vector<std::uint8_t>{0x00, 0x05}));
    QVERIFY(List()->setData(value, QStringLiteral("0x1234")));
    QCOMPARE(Drive(0x8300, 2), (std::vector<std::uint8_t>{0x12, 0x34}));
    QTRY_COMPARE(List()->CellText(0, CWatchListModel::ColValue), QStringLiteral("4660"));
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
    QTRY_VERIFY(!List()->ValueText(0).isEmpty());
    QVERIFY(List()->setData(List()->index(0, CWatchListModel::ColFreeze), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(List()->IsFrozen(0));

    std::atomic<bool> bRelease{false};
    // A failed check returns early: the script ends all the same, so the frame can close.
    struct SRelease
    {
        std::atomic<bool>& bFlag;
        ~SRelease() { bFlag = true; }
    } release{bRelease};
    Frame()->SetScriptFileChooser([](QWidget*, const SFileQuestion&) { return QStringLiteral("/tmp/s.txt"); });
    Frame()->SetScriptThreadProc([&](SScriptJob job) {
        while (!bRelease.load())
            std::this_thread::yield();
        job.pSink->Finished(EWorker::Script);
        return 0u;
    });
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(Frame()->IsScriptRunning());
    QVERIFY(!(List()->flags(List()->index(0, CWatchListModel::ColValue)) & Qt::ItemIsEditable));
    QVERIFY(!(List()->flags(List()->index(0, CWatchListModel::ColFreeze)) & Qt::ItemIsUserCheckable));
    QVERIFY(!List()->IsFrozen(0));
    QVERIFY(Logged(QStringLiteral("Freezes ended: a script runs")));
    bRelease = true;
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QVERIFY(List()->flags(List()->index(0, CWatchListModel::ColValue)) & Qt::ItemIsEditable);
}

QTEST_MAIN(TestWatchDock)
#include "tst_WatchDock.moc"
