#include "drive/ScriptWorker.h"

#include "drive/ScriptFile.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QFile>

#include <cstdint>

namespace {

// Command 1002 and the write go out as one group on the run's controller.
void SendScriptWrite(const SScriptWrite& write, const UsbControllerPtr& pController)
{
    if (!pController)
        throw CUsbException();
    auto lock = pController->Lock();
    pController->Command1002();
    pController->WriteMemory(write.nAddress, write.nValue, write.nWidth);
}

// Runs the file on pController; returns the status code to report, or STATUS_OK. The whole
// file is checked before the first write: a bad line anywhere leaves the drive untouched.
EStatusCode RunScript(const QString& strFileName, const UsbControllerPtr& pController, const CSharedController* pLink,
                      IWorkerSink& sink)
{
    SScriptPlan plan;
    {
        QFile file(strFileName);
        if (!file.open(QIODevice::ReadOnly))
            return STATUS_FILE_ERROR;
        // Refused before a byte of it is read.
        const qint64 nSize = file.size();
        plan.bTooLarge = nSize > qint64(SCRIPT_FILE_LIMIT);
        const EStatusCode nStatus = plan.bTooLarge ? STATUS_FILE_ERROR
                                                   : ParseScriptFile(file, static_cast<std::uint32_t>(nSize), plan);
        if (plan.bTooLarge) {
            sink.Note(LoadString(IDS_NOTE_SCRIPT_TOO_LARGE)
                          .arg(SCRIPT_FILE_LIMIT / (1024 * 1024))
                          .arg(GroupedCount(SCRIPT_FILE_LIMIT)));
        }
        if (plan.nRefusedLine != 0)
            sink.LineRefused(plan.nRefusedLine);
        if (nStatus != STATUS_OK)
            return nStatus;
    }

    // A USB failure leaves the lines before it written: nothing is undone.
    auto step = plan.steps.cbegin();
    for (std::size_t i = 0;; ++i) {
        for (; step != plan.steps.cend() && *step == i; ++step)
            sink.Step();
        if (i == plan.writes.size())
            return STATUS_OK;
        try {
            SendScriptWrite(plan.writes[i], pController);
        } catch (const CUsbException&) {
            ReportUsbFailure(pController.get(), pLink, &sink);
            return STATUS_OK;  // already reported
        }
    }
}

} // namespace

unsigned ScriptThreadProc(SScriptJob job)
{
    IWorkerSink& sink = *job.pSink;

    // The controller of the run's start, kept to its end: after a reconnect the next write
    // fails rather than going out over a link the run did not start on.
    const UsbControllerPtr pController = job.pLink ? job.pLink->Get() : nullptr;
    sink.Progress();
    if (const EStatusCode nStatus = RunScript(job.strFileName, pController, job.pLink.get(), sink))
        sink.Error(nStatus);
    sink.Progress();
    sink.Finished(EWorker::Script);
    return 0;
}
