#include "drive/ScriptWorker.h"

#include "drive/ScriptFile.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

// Runs the file on pController; returns the status code to report (with its reason in
// strReason), or STATUS_OK. The whole file is checked before the first write: a bad line
// anywhere leaves the drive untouched. result: the lines written once the file was taken.
EStatusCode RunScript(const QString& strFileName, const UsbControllerPtr& pController, const CSharedController* pLink,
                      IWorkerSink& sink, QString& strReason, SWorkerResult& result)
{
    SScriptPlan plan;
    {
        QFile file(strFileName);
        if (!file.open(QIODevice::ReadOnly)) {
            strReason = QCoreApplication::translate("Reasons", "Cannot open %1: %2")
                            .arg(QDir::toNativeSeparators(strFileName), file.errorString());
            return STATUS_FILE_ERROR;
        }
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
        if (plan.nRefusedLine != 0) {
            sink.LineRefused(plan.nRefusedLine);
            strReason = plan.strRefusal;  // the sink knows the line
        } else if (nStatus == STATUS_FILE_ERROR && !plan.bTooLarge) {
            strReason = QCoreApplication::translate("Reasons", "Cannot read %1: %2")
                            .arg(QDir::toNativeSeparators(strFileName), file.errorString());
        }
        if (nStatus != STATUS_OK)
            return nStatus;
    }
    result.nTotal = plan.writes.size();

    // A USB failure leaves the lines before it written: nothing is undone.
    auto step = plan.steps.cbegin();
    for (std::size_t i = 0;; ++i) {
        for (; step != plan.steps.cend() && *step == i; ++step)
            sink.Step();
        if (i == plan.writes.size()) {
            result.bComplete = true;
            return STATUS_OK;
        }
        try {
            SendScriptWrite(plan.writes[i], pController);
            result.nDone = i + 1;
        } catch (const CUsbException& e) {
            ReportUsbFailure(pController.get(), pLink, &sink, &e);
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
    sink.Task(SWorkerTask{ETask::Script, 0, 0, job.strFileName});
    QString strReason;
    SWorkerResult result;
    result.worker = EWorker::Script;
    result.strFileName = job.strFileName;
    QElapsedTimer timer;
    timer.start();
    if (const EStatusCode nStatus = RunScript(job.strFileName, pController, job.pLink.get(), sink, strReason, result)) {
        if (strReason.isEmpty())
            sink.Error(nStatus);
        else
            sink.Refused(SRefusal{nStatus, ERefusalField::File, strReason});
    }
    // A file refused before its first write says so by its status alone.
    if (result.bComplete || result.nDone > 0) {
        result.nElapsedMs = timer.elapsed();
        sink.Result(result);
    }
    sink.Progress();
    sink.Finished(EWorker::Script);
    return 0;
}
