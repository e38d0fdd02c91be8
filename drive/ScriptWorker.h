#pragma once
// The write-script worker: runs a text file of "address value" lines against the drive.

#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <QString>

// A script run cannot be stopped: it has no cancel token.
struct SScriptJob
{
    QString strFileName;
    WorkerSinkPtr pSink;  // must be set; a refused line is named through LineRefused
    SharedControllerPtr pLink;  // the controller in it when the run starts is used to its end
};

// Thread function; reports progress, status codes and, last, Finished(EWorker::Script).
unsigned ScriptThreadProc(SScriptJob job);
