/*
 * Fills the log to MAX_LINES with numbered notes, then adds a status and a note to check that each
 * addition drops the oldest line.
 */
#include "drive/ActivityLog.h"

#include "platform/StatusCodes.h"

#include <QSignalSpy>
#include <QTest>

// The log keeps the newest lines only, and tells its views which rows went.
class TestActivityLog : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheNewestLines();
};

void TestActivityLog::keepsTheNewestLines()
{
    CActivityLog log;
    for (int i = 0; i < CActivityLog::MAX_LINES; ++i)
        log.AddNote(QStringLiteral("note %1").arg(i));
    QCOMPARE(log.Count(), CActivityLog::MAX_LINES);

    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);
    log.AddStatus(STATUS_USB_ERROR, QStringLiteral("transfer 40 timed out"));
    log.AddNote(QStringLiteral("last"));
    QCOMPARE(log.Count(), CActivityLog::MAX_LINES);
    // One removal signal is expected per added line: "note 0" goes for the status and "note 1" for
    // "last", which leaves "note 2" at row 0.
    QCOMPARE(removed.count(), 2);
    QCOMPARE(log.Text(0), QStringLiteral("note 2"));
    QCOMPARE(log.Kind(log.Count() - 2), CActivityLog::EKind::Status);
    QVERIFY(log.Text(log.Count() - 2).endsWith(QStringLiteral("transfer 40 timed out")));
    QCOMPARE(log.Text(log.Count() - 1), QStringLiteral("last"));
    QCOMPARE(log.rowCount(), CActivityLog::MAX_LINES);
}

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_ActivityLog.moc"
