#include "drive/WorkerSink.h"

#include "platform/StatusCodes.h"
#include "platform/RegisteredMessages.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "usb/SharedController.h"

#include <QLocale>

QString GroupedCount(std::uint64_t n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(n));
}

void CWindowSink::Progress()
{
    PostMessage(m_hMainWnd, UWM_SET_PROGRESS, 0, 0);
}

void CWindowSink::Step()
{
    PostMessage(m_hMainWnd, UWM_STEP_PROGRESS, 0, 0);
}

void CWindowSink::Error(unsigned nStatus)
{
    PostMessage(m_hMainWnd, UWM_SET_ERROR, nStatus, 0);
    if (m_nRefusedLine != 0) {
        const QString strStatus = StatusText(static_cast<EStatusCode>(nStatus)).trimmed();
        Note(LoadString(IDS_SCRIPT_LINE_REFUSED).arg(m_nRefusedLine).arg(strStatus));
        m_nRefusedLine = 0;
    }
}

void CWindowSink::LineRefused(std::uint32_t nLine)
{
    m_nRefusedLine = nLine;
}

void CWindowSink::Disconnected()
{
    PostMessage(m_hMainWnd, UWM_SET_DISCONNECTED, 0, 0);
}

void CWindowSink::UpdateView()
{
    PostMessage(m_hMainWnd, UWM_UPDATE_VIEW, 0, 0);
}

void CWindowSink::Finished(EWorker worker)
{
    const UINT nMessage = worker == EWorker::Script ? UWM_THREAD1_FINISHED
        : worker == EWorker::Download              ? UWM_THREAD2_FINISHED
                                                   : UWM_THREAD3_FINISHED;
    PostMessage(m_hFinished, nMessage, 0, 0);
}

void CWindowSink::Note(const QString& strText)
{
    PostText(m_hMainWnd, UWM_SET_NOTE, strText);
}

void ReportUsbFailure(CUsbController* pController, IWorkerSink& sink)
{
    const bool bReportDisconnection = CloseFailedLink(pController);
    sink.Error(STATUS_USB_ERROR);
    if (bReportDisconnection)
        sink.Disconnected();
}
