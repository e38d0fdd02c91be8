#pragma once
// What a palomir-cli command works with: the options, the adapter link, the output streams,
// and the reports of the link and the workers (status codes, progress, disconnection), which
// it handles as they come: it is the link's reporter.

#include "drive/LabelSet.h"
#include "drive/RangeRules.h"
#include "link/AdapterLink.h"
#include "usb/LinkReporter.h"
#include "usb/SharedController.h"

#include <QString>
#include <QTextStream>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct SCliOptions
{
    bool bQuiet = false;
    QString strLabelsFile;  // --labels: address arguments may be its label names
    STransportOptions transport;
};

class CCliContext : public ILinkReporter
{
public:
    CCliContext(const SCliOptions& options, const STransportSetup& setup);
    ~CCliContext() override;

    const SCliOptions& Options() const { return m_options; }
    const STransportSetup& Transport() const { return m_link.Setup(); }
    // The run's link: palomir-cli connects through it and releases it before exiting.
    CAdapterLink& Link() { return m_link; }
    QTextStream& Out() { return m_out; }
    QTextStream& Err() { return m_err; }

    // The labels of --labels (empty without it).
    CLabelSet& Labels() { return m_labels; }
    // Every command's address arguments go through here: a label's name gives its address
    // (as a number's text, so that the usual checks apply); anything else comes back as it
    // is, and a name that is no label is refused as any text that is no number.
    QString ResolveAddressArgument(const QString& strArg) const;
    // START and END or +LEN checked as a download's range, label names resolved. A refusal is
    // reported (ExitCode() then says which) and nothing returned.
    std::optional<SRange> CheckReadRange(const QString& strStart, const QString& strEnd);

    // Prints a status code's text (without its leading blank) on stderr, then its reason
    // when there is one ("Invalid length: Length 0x2 runs past the window's end at 0xFFFF"),
    // keeps the first one, and returns the exit code for it. A script line other than 0 is
    // named before the text ("line 7: Invalid data").
    int ReportStatus(unsigned nStatus, std::uint32_t nScriptLine = 0, const QString& strReason = QString());
    int ReportRefusal(const SRefusal& refusal) { return ReportStatus(refusal.status, 0, refusal.strReason); }
    // Prints the command's synopsis on stderr; returns the usage exit code.
    int UsageError(const QString& strSynopsis);
    // A line on stderr that --quiet suppresses (progress and the like).
    void Note(const QString& strText);

    // A new controller, opened and installed in the link. On failure the USB error is
    // reported and null returned.
    UsbControllerPtr Connect();
    // After a connect that failed because another program holds the adapter, says so on
    // stderr (the status follows as for any failed connect).
    void ExplainFailedConnect();
    // Runs an operation on the controller; a link failure is reported as every one is (then
    // ExitCode() tells). True when it went through.
    bool RunOnAdapter(const UsbControllerPtr& pController,
                     const std::function<void(CUsbController& controller)>& operation);

    // The link's and the workers' reports. Called on one thread at a time (a worker's while
    // the command waits for it); the state below is read after the worker was joined.
    // nScriptLine: the script line the status refused, 0 for none.
    void Error(unsigned nStatus) override { ReportError(nStatus, 0); }
    void Refused(const SRefusal& refusal) override { ReportError(refusal.status, 0, refusal.strReason); }
    void ReportError(unsigned nStatus, std::uint32_t nScriptLine, const QString& strReason = QString());
    void Disconnected() override { m_bDisconnected = true; }
    // The bar starts again; a tenth more (printed as a percentage unless --quiet).
    void ProgressStarted() { m_nProgress = 0; }
    void ProgressStepped();

    unsigned FirstStatus() const { return m_nFirstStatus; }
    int ExitCode() const;
    bool IsDisconnected() const { return m_bDisconnected; }
    int ProgressPercent() const { return m_nProgress; }

private:
    SCliOptions m_options;
    CAdapterLink m_link;
    QTextStream m_out;
    QTextStream m_err;
    CLabelSet m_labels;
    unsigned m_nFirstStatus = 0;
    bool m_bDisconnected = false;
    int m_nProgress = 0;
};
