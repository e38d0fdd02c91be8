#pragma once
// The snapshot worker: reads a drive range into memory through the download's read (the
// access preamble, 4096-byte blocks, the link's lock per block, progress in tenths, Cancel
// between blocks). Only a range read whole is kept: a snapshot with holes would compare as
// differences that are not there.

#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <vector>

struct SSnapshotReport
{
    bool bComplete = false;            // the whole range was read; bytes holds it
    std::vector<std::uint8_t> bytes;   // empty unless complete
    QDateTime time;                    // when the read ended
};

struct SSnapshotJob
{
    std::uint32_t nStart = 0;
    std::uint32_t nEnd = 0;  // inclusive
    std::shared_ptr<SSnapshotReport> pReport;  // must be set; read by the owner after the join
    CCancelToken cancel;
    WorkerSinkPtr pSink;  // must be set
    SharedControllerPtr pLink;
};

// Thread function: Task(ETask::Snapshot), steps, USB failures as a download's (150, the
// disconnection), a note when the read was cut short and nothing was kept, the Result, and
// last Finished(EWorker::Snapshot).
unsigned SnapshotThreadProc(SSnapshotJob job);
