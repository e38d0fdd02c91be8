#include "drive/ScriptWorker.h"

#include "drive/ScriptFile.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "usb/CommandSequence.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Sends lines [nFirst, nEnd) on the run's controller, each as command 1002 and its write, in
// one queued sequence; nDone: the lines sent whole, also when it throws.
void SendScriptWrites(const std::vector<SScriptWrite>& writes, std::size_t nFirst, std::size_t nEnd,
                      const UsbControllerPtr& pController, CCommandSequence& sequence, std::size_t& nDone)
{
    nDone = 0;
    if (!pController)
        throw CUsbException();
    sequence.Clear();
    for (std::size_t i = nFirst; i < nEnd; ++i) {
        sequence.Command1002();
        sequence.Write(writes[i].nAddress, writes[i].nValue, writes[i].nWidth);
    }
    std::uint32_t nStepsDone = 0;
    try {
        pController->RunSequence(sequence, nStepsDone);
    } catch (const CUsbException&) {
        nDone = nStepsDone / 2;
        throw;
    }
    nDone = nEnd - nFirst;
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

    // A USB failure leaves the lines before it written: nothing is undone. Lines go out a
    // window at a time (one line at a time at queue depth 1), and a window never crosses a
    // progress step, so each step is reported before its first line goes out.
    const std::size_t nWindow = pController ? std::max<std::size_t>(pController->WriteWindow() / 2, 1) : 1;
    CCommandSequence sequence;
    auto step = plan.steps.cbegin();
    for (std::size_t i = 0;;) {
        for (; step != plan.steps.cend() && *step == i; ++step)
            sink.Step();
        if (i == plan.writes.size()) {
            result.bComplete = true;
            return STATUS_OK;
        }
        std::size_t nEnd = std::min(plan.writes.size(), i + nWindow);
        if (step != plan.steps.cend())
            nEnd = std::min<std::size_t>(nEnd, *step);
        std::size_t nDone = 0;
        try {
            SendScriptWrites(plan.writes, i, nEnd, pController, sequence, nDone);
            i = nEnd;
            result.nDone = i;
        } catch (const CUsbException& e) {
            result.nDone = i + nDone;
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
