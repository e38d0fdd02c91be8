#pragma once
// What a palomir-cli command works with: the options, the installed transport, the output
// streams, and a window handle that collects the messages the core posts (status codes,
// progress, disconnection); a worker's sink hands its reports over as the same messages.

#include "platform/Messages.h"
#include "link/AdapterLink.h"
#include "usb/SharedController.h"

#include <QObject>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <functional>
#include <vector>

struct SCliOptions
{
    bool bQuiet = false;
    STransportOptions transport;
};

struct SCliMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class CCliContext : public QObject
{
    Q_OBJECT

public:
    CCliContext(const SCliOptions& options, const STransportSetup& setup);
    ~CCliContext() override;

    const SCliOptions& Options() const { return m_options; }
    const STransportSetup& Transport() const { return m_link.Setup(); }
    // The run's link: palomir-cli connects through it and releases it before exiting.
    CAdapterLink& Link() { return m_link; }
    QTextStream& Out() { return m_out; }
    QTextStream& Err() { return m_err; }
    // Posts to this handle reach this context: the report target of firmware and link code.
    HWND Handle() const { return m_wndHandle.Handle(); }

    // Prints a status code's text (without its leading blank) on stderr, keeps the first
    // one, and returns the exit code for it. A script line other than 0 is named before the
    // text ("line 7: Invalid data").
    int ReportStatus(unsigned nStatus, std::uint32_t nScriptLine = 0);
    // Prints the command's synopsis on stderr; returns the usage exit code.
    int UsageError(const QString& strSynopsis);
    // A line on stderr that --quiet suppresses (progress and the like).
    void Note(const QString& strText);

    // A new controller, opened and installed in g_pUsbController. On failure the USB error
    // is reported and null returned.
    UsbControllerPtr Connect();
    // After a connect that failed because another program holds the adapter, says so on
    // stderr (the status follows as for any failed connect).
    void ExplainFailedConnect();
    // Runs an operation on the controller; a link failure is reported as every one is (then
    // ExitCode() tells). True when it went through.
    bool RunOnAdapter(const UsbControllerPtr& pController,
                     const std::function<void(CUsbController& controller)>& operation);

    // Handles a message as if posted to Handle(), on the calling thread; only one thread at a
    // time may report or read the state below.
    void Report(const SCliMessage& msg);
    // Delivers what has been posted to this context so far.
    void DeliverPosted();

    unsigned FirstStatus() const { return m_nFirstStatus; }
    int ExitCode() const;
    bool IsDisconnected() const { return m_bDisconnected; }
    int ProgressPercent() const { return m_nProgress; }
    const std::vector<SCliMessage>& Messages() const { return m_messages; }

protected:
    bool event(QEvent* pEvent) override;

private:
    SCliOptions m_options;
    CAdapterLink m_link;
    QTextStream m_out;
    QTextStream m_err;
    std::vector<SCliMessage> m_messages;
    unsigned m_nFirstStatus = 0;
    bool m_bDisconnected = false;
    int m_nProgress = 0;
    CWindowHandle m_wndHandle;  // last: unregistered before anything else goes
};
