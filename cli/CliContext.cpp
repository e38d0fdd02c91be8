#include "cli/CliContext.h"

#include "cli/CliExit.h"
#include "platform/RegisteredMessages.h"
#include "platform/StatusCodes.h"
#include "usb/UsbException.h"

#include <QCoreApplication>

#include <algorithm>

#include <cstdio>

CCliContext::CCliContext(const SCliOptions& options, const STransportSetup& setup)
    : m_options(options), m_link(setup), m_out(stdout), m_err(stderr), m_wndHandle(this)
{
}

CCliContext::~CCliContext()
{
    m_wndHandle.Release();
    m_out.flush();
    m_err.flush();
}

int CCliContext::ReportStatus(unsigned nStatus, std::uint32_t nScriptLine)
{
    QString strText = StatusText(static_cast<EStatusCode>(nStatus));
    if (strText.startsWith(QLatin1Char(' ')))
        strText.remove(0, 1);
    if (strText.isEmpty())
        strText = QStringLiteral("Status %1").arg(nStatus);
    if (nScriptLine != 0)
        strText = QStringLiteral("line %1: %2").arg(nScriptLine).arg(strText);
    m_err << strText << Qt::endl;
    if (m_nFirstStatus == 0)
        m_nFirstStatus = nStatus;
    return CliExitForStatus(nStatus);
}

int CCliContext::UsageError(const QString& strSynopsis)
{
    m_err << "usage: palomir-cli [--simulate[=DIR]] [--sim-faults SPEC] [--trace FILE] [--quiet] " << strSynopsis
          << Qt::endl;
    return CLI_EXIT_USAGE;
}

void CCliContext::Note(const QString& strText)
{
    if (!m_options.bQuiet)
        m_err << strText << Qt::endl;
}

UsbControllerPtr CCliContext::Connect()
{
    UsbControllerPtr pController = m_link.Connect(CAdapterLink::EFailure::Reported, Handle());
    if (!pController) {
        ExplainFailedConnect();
        DeliverPosted();
    }
    return pController;
}

void CCliContext::ExplainFailedConnect()
{
    if (m_link.LastConnectStatus() == USB_STATUS_BUSY)
        m_err << "adapter in use by another program" << Qt::endl;
}

bool CCliContext::RunOnAdapter(const UsbControllerPtr& pController,
                               const std::function<void(CUsbController& controller)>& operation)
{
    if (RunOnLink(pController, Handle(), operation))
        return true;
    DeliverPosted();
    return false;
}

void CCliContext::DeliverPosted()
{
    QCoreApplication::sendPostedEvents(this, CPostedMessageEvent::EventType());
}

int CCliContext::ExitCode() const
{
    return CliExitForStatus(m_nFirstStatus);
}

bool CCliContext::event(QEvent* pEvent)
{
    if (pEvent->type() == CPostedMessageEvent::EventType()) {
        const auto* pMsg = static_cast<CPostedMessageEvent*>(pEvent);
        Report({pMsg->message, pMsg->wParam, pMsg->lParam});
        return true;
    }
    return QObject::event(pEvent);
}

void CCliContext::Report(const SCliMessage& msg)
{
    m_messages.push_back(msg);
    if (msg.message == UWM_SET_ERROR) {
        // lParam is 0 but for a script's refused line, which the worker sink puts there.
        ReportStatus(static_cast<unsigned>(msg.wParam), static_cast<std::uint32_t>(msg.lParam));
    } else if (msg.message == UWM_SET_DISCONNECTED) {
        m_bDisconnected = true;
    } else if (msg.message == UWM_SET_PROGRESS) {
        m_nProgress = 0;
    } else if (msg.message == UWM_STEP_PROGRESS) {
        m_nProgress = std::min(m_nProgress + 10, 100);
        Note(QStringLiteral("%1%").arg(m_nProgress));
    }
}
