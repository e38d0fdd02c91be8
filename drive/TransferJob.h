#pragma once
// A download, upload or verify job: moved into the worker's thread whole. Its cancel token
// is shared with whoever may stop it; its sink receives the worker's reports.

#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

#include <QString>

#include <cstdint>
#include <memory>

class CDownloadTarget;
struct SVerifyReport;

struct STransferJob
{
    QString strFileName;
    std::uint32_t nStart = 0;  // first drive address
    std::uint32_t nEnd = 0;    // last drive address, inclusive
    // Set: the range is read back after the transfer and the verdict stored here, before
    // the finished report.
    std::shared_ptr<SVerifyReport> pVerify;
    CCancelToken cancel;
    WorkerSinkPtr pSink;  // must be set
    // A download's output, opened by whoever checked it before the drive was read; null: the
    // worker opens strFileName itself, still before the first adapter command.
    std::shared_ptr<CDownloadTarget> pTarget;
    // The adapter link's slot: the worker runs on the controller in it when it starts.
    SharedControllerPtr pLink;
    // A verify lists every differing run in pVerify's runs.
    bool bListRuns = false;
};
