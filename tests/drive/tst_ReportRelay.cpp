// The relay that carries reports from link code and workers to the user-interface thread:
// queued (never handled inside the caller), in order across threads and receivers, with the
// finished report last, and dropped safely for a receiver that is gone.

#include "drive/ReportRelay.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>
#include <thread>

namespace {

// Records every report it is connected to, as short names, in delivery order.
class CReceiver : public QObject
{
public:
    explicit CReceiver(CReportRelay& relay, QStringList* pShared = nullptr) : m_pNames(pShared ? pShared : &m_names)
    {
        relay.Connect(&CReportRelay::ProgressStarted, this, [this] { Add(QStringLiteral("progress")); });
        relay.Connect(&CReportRelay::ProgressStepped, this, [this] { Add(QStringLiteral("step")); });
        relay.Connect(&CReportRelay::StatusReported, this, [this](unsigned n) { Add(QStringLiteral("error %1").arg(n)); });
        relay.Connect(&CReportRelay::LinkLost, this, [this] { Add(QStringLiteral("disconnected")); });
        relay.Connect(&CReportRelay::LinkConnected, this, [this] { Add(QStringLiteral("connected")); });
        relay.Connect(&CReportRelay::ViewUpdateRequested, this, [this] { Add(QStringLiteral("update")); });
        relay.Connect(&CReportRelay::NoteReported, this, [this](const QString& s) { Add(QStringLiteral("note ") + s); });
        relay.Connect(&CReportRelay::WorkerFinished, this, [this](EWorker worker) {
            Add(QStringLiteral("finished %1").arg(int(worker)));
        });
    }
    QStringList Names() const { return *m_pNames; }

private:
    void Add(const QString& name) { m_pNames->append(name); }

    QStringList m_names;
    QStringList* m_pNames;
};

} // namespace

class TestReportRelay : public QObject
{
    Q_OBJECT

private slots:
    void everyReportArrivesQueuedAndTyped();
    void reportsFromAnotherThreadKeepTheirOrder();
    void sinkRoutesFinishedToItsOwnReceiver();
    void receiverGoneMeansDropped();
    void relayMayDieOnTheWorkersThread();
};

void TestReportRelay::everyReportArrivesQueuedAndTyped()
{
    const auto pRelay = CReportRelay::Create();
    CReceiver receiver(*pRelay);
    IWorkerSink& sink = *pRelay;
    sink.Progress();
    sink.Step();
    sink.Error(157);
    sink.Disconnected();
    sink.Connected();
    sink.UpdateView();
    sink.Note(QStringLiteral("kept 10 of 20 bytes"));
    sink.Finished(EWorker::Upload);
    // Reported, not handled: a read that fails inside a paint is handled after the paint.
    QVERIFY(receiver.Names().isEmpty());
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.Names(), (QStringList{"progress", "step", "error 157", "disconnected", "connected", "update",
                                            "note kept 10 of 20 bytes", QStringLiteral("finished %1").arg(int(EWorker::Upload))}));
}

void TestReportRelay::reportsFromAnotherThreadKeepTheirOrder()
{
    const auto pRelay = CReportRelay::Create();
    CReceiver receiver(*pRelay);
    constexpr int nCount = 2000;
    std::thread worker([&] {
        for (int i = 0; i < nCount; ++i) {
            if (i % 2)
                pRelay->Step();
            else
                pRelay->Error(unsigned(i));
        }
        pRelay->Finished(EWorker::Download);
    });
    worker.join();
    QVERIFY(receiver.Names().isEmpty());
    QCoreApplication::sendPostedEvents(&receiver);
    const QStringList names = receiver.Names();
    QCOMPARE(names.size(), nCount + 1);
    for (int i = 0; i < nCount; ++i)
        QCOMPARE(names[i], i % 2 ? QStringLiteral("step") : QStringLiteral("error %1").arg(i));
    QCOMPARE(names.last(), QStringLiteral("finished %1").arg(int(EWorker::Download)));
}

// A dialog's job: the frame hears progress and status, the dialog the finished report, and
// the two keep one order because they share the user-interface thread's queue.
void TestReportRelay::sinkRoutesFinishedToItsOwnReceiver()
{
    QStringList delivered;
    const auto pFrame = CReportRelay::Create();
    const auto pDialog = CReportRelay::Create();
    CReceiver frame(*pFrame, &delivered);
    CReceiver dialog(*pDialog, &delivered);
    CRoutedSink sink(pFrame, pDialog);
    std::thread worker([&] {
        sink.Progress();
        sink.LineRefused(3);
        sink.Error(158);
        sink.Finished(EWorker::Script);
    });
    worker.join();
    QCoreApplication::sendPostedEvents();
    // The refused line becomes a note right after its status; Finished goes to the dialog
    // only, and comes last.
    QCOMPARE(delivered.size(), 4);
    QCOMPARE(delivered[0], QStringLiteral("progress"));
    QCOMPARE(delivered[1], QStringLiteral("error 158"));
    QVERIFY2(delivered[2].startsWith(QLatin1String("note line 3")), qPrintable(delivered[2]));
    QCOMPARE(delivered[3], QStringLiteral("finished %1").arg(int(EWorker::Script)));
}

void TestReportRelay::receiverGoneMeansDropped()
{
    const auto pRelay = CReportRelay::Create();
    auto pReceiver = std::make_unique<CReceiver>(*pRelay);
    pRelay->Error(150);  // queued for the receiver
    pReceiver.reset();   // and dropped with it
    pRelay->Error(151);  // nobody connected any more
    QCoreApplication::sendPostedEvents();
    CReceiver later(*pRelay);
    pRelay->Error(152);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(later.Names(), QStringList{"error 152"});
}

// A job holds the last reference when its dialog has gone: the relay then dies on the worker.
void TestReportRelay::relayMayDieOnTheWorkersThread()
{
    auto pRelay = CReportRelay::Create();
    auto pReceiver = std::make_unique<CReceiver>(*pRelay);
    std::shared_ptr<IWorkerSink> pJobSink = pRelay;
    pRelay.reset();
    std::thread worker([pSink = std::move(pJobSink)]() mutable {
        pSink->Finished(EWorker::Download);
        pSink.reset();
    });
    worker.join();
    QCoreApplication::sendPostedEvents(pReceiver.get());
    QCOMPARE(pReceiver->Names(), QStringList{QStringLiteral("finished %1").arg(int(EWorker::Download))});
}

QTEST_GUILESS_MAIN(TestReportRelay)
#include "tst_ReportRelay.moc"
