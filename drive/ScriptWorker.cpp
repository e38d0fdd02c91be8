#include "drive/ScriptWorker.h"

#include "drive/ScriptLine.h"
#include "platform/StatusCodes.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QFile>

#include <cstdint>

namespace {

// The next line without its end (LF, or CR LF as one); false at the end of the file.
// bError is set when the file could not be read.
bool ReadScriptLine(QFile& file, QByteArray& line, bool& bError)
{
    line = file.readLine();
    if (line.isEmpty()) {
        bError = file.error() != QFileDevice::NoError;
        return false;
    }
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return true;
}

// Command 1002 and the write go out as one group on the run's controller.
void SendScriptWrite(const SScriptWrite& write, const UsbControllerPtr& pController)
{
    if (!pController)
        throw CUsbException();
    auto lock = pController->Lock();
    pController->Command1002();
    pController->WriteMemory(write.nAddress, write.nValue, write.nWidth);
}

// Runs the file on pController; returns the status code to report, or STATUS_OK.
EStatusCode RunScript(const QString& strFileName, const UsbControllerPtr& pController, IWorkerSink& sink)
{
    QFile file(strFileName);
    if (!file.open(QIODevice::ReadOnly))
        return STATUS_FILE_ERROR;

    // A tenth of the file, rounded up; thresholds kept in single precision.
    const std::uint32_t nLength = static_cast<std::uint32_t>(file.size());
    const std::uint32_t nSlice = (nLength + 9) / 10;
    const float fSlice = static_cast<float>(nSlice);
    float fThreshold = fSlice;

    std::uint32_t nLine = 0;
    for (;;) {
        QByteArray line;
        bool bError = false;
        const bool bRead = ReadScriptLine(file, line, bError);
        if (bError)
            return STATUS_FILE_ERROR;

        const float fPosition = static_cast<float>(static_cast<std::uint32_t>(file.pos()));
        if (fThreshold <= fPosition) {
            fThreshold += fSlice;
            sink.Step();
        }
        if (!bRead)
            return STATUS_OK;

        ++nLine;
        SScriptWrite write;
        if (const EStatusCode nStatus = ParseScriptLine(line, write)) {
            sink.LineRefused(nLine);
            return nStatus;
        }
        try {
            SendScriptWrite(write, pController);
        } catch (const CUsbException&) {
            ReportUsbFailure(pController.get(), sink);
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
    const UsbControllerPtr pController = g_pUsbController.Get();
    sink.Progress();
    if (const EStatusCode nStatus = RunScript(job.strFileName, pController, sink))
        sink.Error(nStatus);
    sink.Progress();
    sink.Finished(EWorker::Script);
    return 0;
}
