/*
 * Runs one scanner pass from the step check to the last report. A step that does not suit the pass
 * count posts only Progress and Finished; otherwise the range is read and the step applied to a
 * whole read alone.
 */
#include "drive/ScanWorker.h"

#include "drive/RangeRead.h"

unsigned ScanThreadProc(SScanJob job)
{
    IWorkerSink& sink = *job.pSink;
    CChangeScanner* pScanner = job.pScanner.get();
    const bool bFirst = pScanner != nullptr && pScanner->PassCount() == 0;
    // With no pass applied yet Changed is turned away; after one, Any is.
    if (pScanner == nullptr || (bFirst && job.step.NeedsPrevious())
        || (!bFirst && job.step.condition == EScanCondition::Any)) {
        sink.Progress();
        sink.Finished(EWorker::Scan);
        return 0;
    }
    const SScanSetup& setup = pScanner->Setup();
    const std::uint32_t nCount = pScanner->ByteCount();
    sink.Task(SWorkerTask{ETask::Scan, setup.nStart, setup.nEnd, {}});
    SRangeRead read = ReadDriveRange(job.cancel, sink, job.pLink, setup.nStart, nCount);

    SWorkerResult result;
    result.worker = EWorker::Scan;
    result.bComplete = read.bWhole;
    result.nDone = read.nRead;
    result.nTotal = nCount;
    result.nStart = setup.nStart;
    result.nEnd = setup.nEnd;
    // Read after Apply, so both numbers include this pass.
    if (read.bWhole) {
        pScanner->Apply(job.step, std::move(read.bytes));
        result.nPass = pScanner->PassCount();
        result.nMatches = pScanner->CandidateCount();
    }
    // A pass refused before its first read has only its status to say.
    if (read.bWhole || read.nRead > 0)
        sink.Result(result);
    sink.Progress();
    sink.Finished(EWorker::Scan);
    return 0;
}
