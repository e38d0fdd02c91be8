/*
 * Carries one command from its address arguments to its exit code. Address texts are resolved
 * through the labels and then range-checked, while connecting and adapter operations go through
 * the link with this object as reporter. Reports end in ReportStatus(), which prints them and
 * keeps the first status, and ExitCode() is derived from that one, so a later failure does not
 * hide the earlier cause. Everything printed here goes to stderr, which leaves stdout to the
 * commands' results.
 */
#include "cli/CliContext.h"

#include "cli/CliExit.h"
#include "drive/RangeRules.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "usb/UsbException.h"

#include <algorithm>

#include <cstdio>

CCliContext::CCliContext(const SCliOptions& options, const STransportSetup& setup)
    : m_options(options), m_link(setup), m_out(stdout), m_err(stderr)
{
}

CCliContext::~CCliContext()
{
    // The text streams buffer, so output written without Qt::endl may still be waiting here.
    m_out.flush();
    m_err.flush();
}

int CCliContext::ReportStatus(unsigned nStatus, std::uint32_t nScriptLine, const QString& strReason)
{
    QString strText = StatusLine(static_cast<EStatusCode>(nStatus), strReason);
    if (nScriptLine != 0)
        strText = QStringLiteral("line %1: %2").arg(nScriptLine).arg(strText);
    m_err << strText << Qt::endl;
    // 0 stands for "nothing reported yet"; once set, the value is not replaced.
    if (m_nFirstStatus == 0)
        m_nFirstStatus = nStatus;
    // The code is for this status, not the first one: after 151 and then 153 this returns 4, while
    // ExitCode() still gives 2.
    return CliExitForStatus(nStatus);
}

QString CCliContext::ResolveAddressArgument(const QString& strArg) const
{
    // An unresolved text is passed on unchanged, so that the caller's own check refuses it with
    // its usual message.
    const std::optional<std::uint32_t> address = m_labels.ResolveAddress(strArg);
    return address ? HexNumber(*address) : strArg;
}

std::optional<SRange> CCliContext::CheckReadRange(const QString& strStart, const QString& strEnd)
{
    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = ResolveAddressArgument(strStart);
    SetRangeEnd(input, ResolveAddressArgument(strEnd));
    SRange range;
    SRefusal refusal;
    // CheckRange() returns true when it refuses the input; range is meaningful only after false.
    if (CheckRange(input, range, &refusal)) {
        ReportRefusal(refusal);
        return std::nullopt;
    }
    return range;
}

int CCliContext::UsageError(const QString& strSynopsis)
{
    m_err << "usage: palomir-cli [--simulate[=DIR]] [--sim-faults SPEC] [--trace FILE] [--labels FILE] [--quiet] " << strSynopsis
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
    // Silent first: why the adapter would not open comes before the status.
    UsbControllerPtr pController = m_link.Connect(CAdapterLink::EFailure::Silent);
    if (!pController) {
        ExplainFailedConnect();
        // The silent attempt leaves only a status behind, so an exception is built from it to take
        // the same reporting path as a failed operation. The controller argument is null because
        // none was opened.
        const CUsbException cause = CUsbException::FromStatus(m_link.LastConnectStatus());
        ReportUsbFailure(nullptr, m_link.Controllers().get(), this, &cause);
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
    return RunOnLink(pController, m_link.Controllers().get(), this, operation);
}

int CCliContext::ExitCode() const
{
    return CliExitForStatus(m_nFirstStatus);
}

void CCliContext::ReportError(unsigned nStatus, std::uint32_t nScriptLine, const QString& strReason)
{
    ReportStatus(nStatus, nScriptLine, strReason);
}

void CCliContext::ProgressStepped()
{
    // The cap keeps extra steps from printing more than 100%.
    m_nProgress = std::min(m_nProgress + 10, 100);
    Note(QStringLiteral("%1%").arg(m_nProgress));
}
