#include "cli/CliWorkerRun.h"

#include "cli/CliContext.h"
#include "drive/DownloadWorker.h"
#include "drive/MemoryVerify.h"
#include "drive/ScriptWorker.h"
#include "drive/UploadWorker.h"
#include "platform/RegisteredMessages.h"
#include "usb/UsbException.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// Set from the SIGINT handler: lock-free atomics only, which is async-signal-safe.
std::atomic<std::atomic<int>*> g_pInterruptTarget{nullptr};
std::atomic<int> g_bInterrupted{0};

extern "C" void OnInterrupt(int)
{
    g_bInterrupted.store(1);
    if (std::atomic<int>* pTarget = g_pInterruptTarget.load())
        pTarget->store(1);
}

// Ctrl+C raises the worker's cancel flag while this lives; a second Ctrl+C kills as usual.
class CInterruptGuard
{
public:
    explicit CInterruptGuard(std::atomic<int>* pTarget)
    {
        g_bInterrupted.store(0);
        g_pInterruptTarget.store(pTarget);
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &m_previous);
    }
    ~CInterruptGuard()
    {
        sigaction(SIGINT, &m_previous, nullptr);
        g_pInterruptTarget.store(nullptr);
    }
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

private:
    struct sigaction m_previous = {};
};

QString Rate(double fBytesPerSecond)
{
    if (fBytesPerSecond >= 1024.0 * 1024.0)
        return QStringLiteral("%1 MiB/s").arg(fBytesPerSecond / (1024.0 * 1024.0), 0, 'f', 1);
    if (fBytesPerSecond >= 1024.0)
        return QStringLiteral("%1 KiB/s").arg(fBytesPerSecond / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 B/s").arg(fBytesPerSecond, 0, 'f', 0);
}

// Receives what the worker posts. On a terminal it draws the progress itself; everything
// else, and the progress when stderr is no terminal, goes on to the context.
class CProgressRelay : public QObject
{
public:
    CProgressRelay(CCliContext& ctx, std::uint32_t nCount, const std::atomic<std::uint32_t>* pFailedLine)
        : m_ctx(ctx),
          m_pFailedLine(pFailedLine),
          m_bTerminal(isatty(fileno(stderr)) != 0 && !ctx.Options().bQuiet),
          m_nCount(nCount),
          m_nChunk((nCount + 9) / 10),
          m_hWnd(this)
    {
        m_timer.start();
    }

    HWND Handle() const { return m_hWnd.Handle(); }

    // Ends the bar's line; a run that ended well shows its whole range. An interrupted run
    // stopped inside the chunk in hand, so the bar keeps the chunks done before it.
    void Finish(bool bComplete)
    {
        if (!m_bDrawn)
            return;
        if (bComplete) {
            m_nSteps = 10;
            Draw(m_nCount);
        }
        m_ctx.Err() << Qt::endl;
    }

protected:
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() != CPostedMessageEvent::EventType())
            return QObject::event(pEvent);
        const auto* pMsg = static_cast<CPostedMessageEvent*>(pEvent);
        if (m_bTerminal && pMsg->message == UWM_STEP_PROGRESS) {
            ++m_nSteps;
            // The step comes before its chunk: the bytes done are those of the chunks before.
            Draw(std::min<std::uint64_t>(std::uint64_t(m_nSteps - 1) * m_nChunk, m_nCount));
            return true;
        }
        if (m_bTerminal && pMsg->message == UWM_SET_PROGRESS) {
            // An upload's read back starts the bar again.
            m_nSteps = 0;
            return true;
        }
        LPARAM lParam = pMsg->lParam;
        // The script stored its refused line before posting the status: name it.
        if (pMsg->message == UWM_SET_ERROR && m_pFailedLine != nullptr)
            lParam = static_cast<LPARAM>(m_pFailedLine->load());
        PostMessage(m_ctx.Handle(), pMsg->message, pMsg->wParam, lParam);
        return true;
    }

private:
    // A transfer shows the bytes done; a script, whose steps are tenths of its file, the steps.
    void Draw(std::uint64_t nDone)
    {
        const int nPercent = m_nCount > 0 ? int(nDone * 100 / m_nCount) : std::min(m_nSteps * 10, 100);
        const int nFilled = nPercent / 5;
        QString strLine = QStringLiteral("\r[%1%2] %3%")
                              .arg(QString(nFilled, QLatin1Char('#')), QString(20 - nFilled, QLatin1Char(' ')))
                              .arg(nPercent, 3);
        if (m_nCount > 0) {
            const double fSeconds = std::max(m_timer.elapsed(), qint64(1)) / 1000.0;
            strLine += QStringLiteral("  %1/%2 bytes  %3").arg(nDone).arg(m_nCount).arg(Rate(nDone / fSeconds));
        }
        m_ctx.Err() << strLine.leftJustified(m_nWidth) << Qt::flush;
        m_nWidth = std::max(m_nWidth, int(strLine.size()));
        m_bDrawn = true;
    }

    CCliContext& m_ctx;
    const std::atomic<std::uint32_t>* m_pFailedLine;  // scripts only
    const bool m_bTerminal;
    const std::uint32_t m_nCount;  // 0 for a script: percent only
    const std::uint32_t m_nChunk;
    int m_nSteps = 0;
    int m_nWidth = 0;
    bool m_bDrawn = false;
    QElapsedTimer m_timer;
    CWindowHandle m_hWnd;
};

void PrintVerdict(CCliContext& ctx, const SVerifyReport& report)
{
    if (report.Identical()) {
        ctx.Err() << "identical" << Qt::endl;
        return;
    }
    for (const SVerifyDifference& d : report.differences) {
        ctx.Out() << QStringLiteral("0x%1 drive 0x%2 file 0x%3\n")
                         .arg(d.nAddress, 8, 16, QLatin1Char('0'))
                         .arg(d.nDrive, 2, 16, QLatin1Char('0'))
                         .arg(d.nFile, 2, 16, QLatin1Char('0'));
    }
    ctx.Out() << DifferenceCountText(report.nDifferent) << Qt::endl;
}

} // namespace

void ConnectQuietly()
{
    auto pController = std::make_shared<CUsbController>();
    g_pUsbController.Exchange(pController);
    try {
        pController->Open();
    } catch (const CUsbException&) {
        pController->Close();
    }
}

int RunDriveWorker(CCliContext& ctx, ECliWorker worker, const QString& strFileName, std::uint32_t nStart,
                   std::uint32_t nEnd, bool bVerify)
{
    const bool bScript = worker == ECliWorker::Script;
    std::atomic<std::uint32_t> nFailedLine{0};  // outlives the worker: joined below
    CProgressRelay relay(ctx, bScript ? 0 : nEnd - nStart + 1, bScript ? &nFailedLine : nullptr);
    // A verify is a download that keeps its bytes: the download's flag and finished message.
    const bool bReads = worker == ECliWorker::Download || worker == ECliWorker::Verify;
    std::atomic<int>* pCancel = bReads ? &g_bCancelDownload
        : worker == ECliWorker::Upload ? &g_bCancelUpload
                                       : nullptr;
    const UINT nFinished = bReads ? UWM_THREAD2_FINISHED
        : worker == ECliWorker::Upload ? UWM_THREAD3_FINISHED
                                       : UWM_THREAD1_FINISHED;
    std::shared_ptr<SVerifyReport> pVerify;
    if (worker == ECliWorker::Verify || (worker == ECliWorker::Upload && bVerify))
        pVerify = std::make_shared<SVerifyReport>();
    const unsigned nStatusBefore = ctx.FirstStatus();

    std::unique_ptr<CInterruptGuard> pGuard;
    std::thread thread;
    if (bScript) {
        // A script cannot be stopped: Ctrl+C keeps its usual meaning.
        auto* pParams = new ScriptThreadParams;
        pParams->hMainWnd = relay.Handle();
        pParams->pFileName = new QString(strFileName);
        pParams->pFailedLine = &nFailedLine;
        thread = std::thread(ScriptThreadProc, pParams);
    } else {
        auto* pParams = new TransferParams;
        pParams->hMainWnd = relay.Handle();
        pParams->hDialog = relay.Handle();
        pParams->pFileName = new QString(strFileName);
        pParams->nStart = nStart;
        pParams->nEnd = nEnd;
        pParams->pVerify = pVerify;
        pCancel->store(0);
        pGuard = std::make_unique<CInterruptGuard>(pCancel);
        thread = std::thread(worker == ECliWorker::Download ? DownloadThreadProc
                                 : worker == ECliWorker::Verify ? VerifyThreadProc
                                                                : UploadThreadProc,
                             pParams);
    }
    ctx.RunUntil(nFinished);
    thread.join();
    const bool bInterrupted = pGuard && g_bInterrupted.load() != 0;
    pGuard.reset();
    ctx.DeliverPosted();

    const bool bFailed = ctx.FirstStatus() != nStatusBefore;
    relay.Finish(!bFailed && !bInterrupted);
    if (pVerify && pVerify->bCompared)
        PrintVerdict(ctx, *pVerify);
    if (bInterrupted) {
        ctx.Note(QStringLiteral("Interrupted"));
        // Any failure outranks the interruption: 130 would hide a partial file that was not saved.
        if (ctx.FirstStatus() == 0)
            return CLI_EXIT_INTERRUPTED;
    }
    return ctx.ExitCode();
}
