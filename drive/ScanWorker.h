#pragma once
// One pass of the change scanner on a worker: the scanner's range read as a download reads
// it, then the step applied to what was read. A pass cut short (Cancel, a USB failure)
// applies nothing: the candidates stay as they were, and the result says so.

#include "drive/ChangeScanner.h"
#include "drive/ScanStep.h"
#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <memory>

struct SScanJob
{
    // Given to the worker for the pass: nobody else touches it until Finished.
    std::shared_ptr<CChangeScanner> pScanner;
    SScanStep step;
    CCancelToken cancel;
    WorkerSinkPtr pSink;  // must be set
    SharedControllerPtr pLink;
};

// Thread function: Task(ETask::Scan), steps, USB failures as a download's (150, the
// disconnection), the Result (the pass and its candidates, or how far the read came), and
// last Finished(EWorker::Scan). A step the scanner cannot take now (a comparison before the
// first pass) reads nothing.
unsigned ScanThreadProc(SScanJob job);
