/*
 * Reads an inclusive range into a local buffer and hands it to the report only when the last byte
 * has arrived. The report is emptied first, so a run that fails leaves no earlier bytes in it.
 */
#include "drive/SnapshotWorker.h"

#include "drive/DownloadWorker.h"

#include <QCoreApplication>

unsigned SnapshotThreadProc(SSnapshotJob job)
{
    IWorkerSink& sink = *job.pSink;
    SSnapshotReport& report = *job.pReport;
    report = {};
    // Without this test the unsigned count would wrap: 5 to 3 gives 0xFFFFFFFF.
    if (job.nEnd < job.nStart) {
        sink.Progress();
        sink.Finished(EWorker::Snapshot);
        return 0;
    }
    sink.Task(SWorkerTask{ETask::Snapshot, job.nStart, job.nEnd, {}});
    const std::uint32_t nCount = job.nEnd - job.nStart + 1;
    std::vector<std::uint8_t> bytes(nCount);
    // A cancel before the read counts as 0 bytes and still gets the note and the Result.
    const std::uint32_t nDone =
        job.cancel.IsCancelled() ? 0 : ReadDriveRange(job.nStart, bytes.data(), nCount, job.pLink, job.cancel, sink);
    report.time = QDateTime::currentDateTime();
    if (nDone == nCount) {
        report.bComplete = true;
        report.bytes = std::move(bytes);
    } else {
        sink.Note(QCoreApplication::translate("Results", "No snapshot taken: the read stopped after %1 of %2 bytes")
                      .arg(GroupedCount(nDone), GroupedCount(nCount)));
    }
    SWorkerResult result;
    result.worker = EWorker::Snapshot;
    result.bComplete = report.bComplete;
    result.nDone = nDone;
    result.nTotal = nCount;
    result.nStart = job.nStart;
    result.nEnd = job.nEnd;
    sink.Result(result);
    sink.Progress();
    sink.Finished(EWorker::Snapshot);
    return 0;
}
