// What the workers report, seen through a sink without any window: the calls in order, and
// the same run through the frame's sink and relay, which must deliver exactly the reports
// the frame has always received, in that order.

#include "TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/ScriptWorker.h"
#include "drive/UploadWorker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

namespace {

// Names every call as the message log names the message it stands for; a refused script
// line, which has no message of its own, as "line N".
class CRecordingSink : public IWorkerSink
{
public:
    void Progress() override { Add(QStringLiteral("progress")); }
    void Step() override { Add(QStringLiteral("step")); }
    void Error(unsigned nStatus) override { Add(QStringLiteral("error %1").arg(nStatus)); }
    void Disconnected() override { Add(QStringLiteral("disconnected")); }
    void UpdateView() override { Add(QStringLiteral("update")); }
    void Finished(EWorker worker) override
    {
        Add(worker == EWorker::Script     ? QStringLiteral("finished script")
                : worker == EWorker::Download ? QStringLiteral("finished download")
                                              : QStringLiteral("finished upload"));
    }
    void LineRefused(std::uint32_t nLine) override { Add(QStringLiteral("line %1").arg(nLine)); }

    QStringList Names() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }

private:
    void Add(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names << name;
    }

    mutable std::mutex m_mutex;
    QStringList m_names;
};

// Hands every call to both sinks.
class CTeeSink : public IWorkerSink
{
public:
    CTeeSink(IWorkerSink& first, IWorkerSink& second) : m_first(first), m_second(second) {}
    void Progress() override { m_first.Progress(), m_second.Progress(); }
    void Step() override { m_first.Step(), m_second.Step(); }
    void Error(unsigned n) override { m_first.Error(n), m_second.Error(n); }
    void Disconnected() override { m_first.Disconnected(), m_second.Disconnected(); }
    void UpdateView() override { m_first.UpdateView(), m_second.UpdateView(); }
    void Finished(EWorker w) override { m_first.Finished(w), m_second.Finished(w); }
    void LineRefused(std::uint32_t n) override { m_first.LineRefused(n), m_second.LineRefused(n); }

private:
    IWorkerSink& m_first;
    IWorkerSink& m_second;
};

enum class ERun
{
    Download,
    Upload,
    UploadCancelled,  // "Cancel" while the fifth byte goes out
    UploadNoAdapter,
    Script,
};

} // namespace

class TestWorkerSink : public QObject
{
    Q_OBJECT

private slots:
    void reports_data();
    void reports();
};

void TestWorkerSink::reports_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("download") << int(ERun::Download) << QByteArray()
                              << QStringList{"progress", "step", "step", "step", "step", "step", "step", "step",
                                             "step", "step", "step", "progress", "finished download"};
    QTest::newRow("upload") << int(ERun::Upload) << QByteArray(20, '\x5A')
                            << QStringList{"progress", "step", "step", "step", "step", "step", "step", "step",
                                           "step", "step", "step", "progress", "update", "finished upload"};
    QTest::newRow("upload, file missing")
        << int(ERun::Upload) << QByteArray() << QStringList{"progress", "error 151", "progress", "update", "finished upload"};
    QTest::newRow("upload, no adapter")
        << int(ERun::UploadNoAdapter) << QByteArray(20, '\x5A')
        << QStringList{"progress", "error 150", "disconnected", "progress", "update", "finished upload"};
    QTest::newRow("upload, cancelled") << int(ERun::UploadCancelled) << QByteArray(20, '\x5A')
                                       << QStringList{"progress", "step", "step", "step", "progress", "update",
                                                      "finished upload"};
    // Checked whole first: no step, no write.
    QTest::newRow("script, second line without a value")
        << int(ERun::Script) << QByteArray("0x400010 0x5A\n0x400011\n0x400012 0x01\n")
        << QStringList{"progress", "line 2", "error 158", "progress", "finished script"};
}

void TestWorkerSink::reports()
{
    QFETCH(int, run);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("job.bin"));
    if (!file.isEmpty()) {
        QFile f(strPath);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    }
    SSimRig rig;
    if (ERun(run) == ERun::UploadNoAdapter)
        rig.pLink->Reset();
    CMessageLog log;
    CRecordingSink recorder;
    CRoutedSink window(log.Relay());
    // Shared, as a job holds it; the two sinks it feeds live on this stack.
    const auto pTee = std::make_shared<CTeeSink>(recorder, window);

    CCancelToken cancel;
    if (ERun(run) == ERun::UploadCancelled) {
        rig.pTap->SetHook([cancel](const SSimCommand& c) {
            if (c.nCode == 1000 && c.nParam[0] == 0x8004 && c.nParam[2] == 1)
                cancel.Cancel();
        });
    }
    switch (ERun(run)) {
    case ERun::Download:
        DownloadThreadProc(STransferJob{strPath, 0x80000, 0x80009, nullptr, cancel, pTee, nullptr, rig.pLink});
        break;
    case ERun::Upload:
    case ERun::UploadCancelled:
    case ERun::UploadNoAdapter:
        UploadThreadProc(STransferJob{strPath, 0x8000, 0x8013, nullptr, cancel, pTee, nullptr, rig.pLink});
        break;
    case ERun::Script:
        ScriptThreadProc(SScriptJob{strPath, pTee, rig.pLink});
        break;
    }
    log.Deliver();

    QCOMPARE(recorder.Names(), expected);
    // The frame's sink reports the same, but for the line, which no report carries: it
    // reports a note naming it after the status.
    QStringList posted;
    QString strLine;
    for (const QString& name : expected) {
        if (name.startsWith(QLatin1String("line "))) {
            strLine = name;
            continue;
        }
        posted << name;
        if (!strLine.isEmpty() && name.startsWith(QLatin1String("error "))) {
            posted << strLine + QStringLiteral(": Invalid data; the script wrote nothing");
            strLine.clear();
        }
    }
    QCOMPARE(log.Names(), posted);
}

QTEST_MAIN(TestWorkerSink)
#include "tst_WorkerSink.moc"
