#include "cli/CliWorkerRun.h"

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/DifferenceRuns.h"
#include "drive/DownloadWorker.h"
#include "drive/FindWorker.h"
#include "drive/MemoryVerify.h"
#include "drive/ScanWorker.h"
#include "drive/ScriptWorker.h"
#include "drive/UploadWorker.h"
#include "drive/WatchSampler.h"
#include "drive/WorkerSink.h"
#include "usb/UsbException.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// What the SIGINT handler reaches: a handler gets no argument, so the job's cancel flag and
// the fact of the interruption must sit where it can find them. Lock-free atomics only,
// which is async-signal-safe; the one process-wide state the program keeps.
struct SInterruptState
{
    std::atomic<std::atomic<bool>*> pTarget{nullptr};
    std::atomic<int> bInterrupted{0};
};
SInterruptState g_cliInterrupt;

extern "C" void OnInterrupt(int)
{
    g_cliInterrupt.bInterrupted.store(1);
    if (std::atomic<bool>* pTarget = g_cliInterrupt.pTarget.load())
        pTarget->store(true);
}

// Ctrl+C cancels the worker's job while this lives; a second Ctrl+C kills as usual.
class CInterruptGuard
{
public:
    explicit CInterruptGuard(const CCancelToken& cancel) : m_cancel(cancel)
    {
        g_cliInterrupt.bInterrupted.store(0);
        g_cliInterrupt.pTarget.store(m_cancel.Flag());
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &m_previous);
    }
    ~CInterruptGuard()
    {
        sigaction(SIGINT, &m_previous, nullptr);
        g_cliInterrupt.pTarget.store(nullptr);
    }
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

private:
    CCancelToken m_cancel;  // keeps the flag alive while the handler may reach it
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

// Receives the worker's reports on its thread while the command waits for it to end. On a
// terminal it draws the progress itself; everything else, and the progress when stderr is
// no terminal, goes to the context.
class CCliWorkerSink : public IWorkerSink
{
public:
    CCliWorkerSink(CCliContext& ctx, std::uint32_t nCount)
        : m_ctx(ctx),
          m_bTerminal(isatty(fileno(stderr)) != 0 && !ctx.Options().bQuiet),
          m_nCount(nCount),
          m_nChunk((nCount + 9) / 10)
    {
        m_timer.start();
    }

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

    void Progress() override
    {
        // An upload's read back starts the bar again.
        if (m_bTerminal)
            m_nSteps = 0;
        else
            m_ctx.ProgressStarted();
    }
    void Step() override
    {
        if (!m_bTerminal) {
            m_ctx.ProgressStepped();
            return;
        }
        ++m_nSteps;
        // The step comes before its chunk: the bytes done are those of the chunks before.
        Draw(std::min<std::uint64_t>(std::uint64_t(m_nSteps - 1) * m_nChunk, m_nCount));
    }
    // A script names the line it refused before the status: the status carries it.
    void Error(unsigned nStatus) override { m_ctx.ReportError(nStatus, m_nRefusedLine); }
    void Refused(const SRefusal& refusal) override
    {
        m_ctx.ReportError(refusal.status, m_nRefusedLine, refusal.strReason);
    }
    void Disconnected() override { m_ctx.Disconnected(); }
    void UpdateView() override {}  // no view to refresh
    void Finished(EWorker) override {}  // the command joins the thread
    void LineRefused(std::uint32_t nLine) override { m_nRefusedLine = nLine; }
    // Kept until the bar's line has ended; read after the worker was joined.
    void Note(const QString& strText) override { m_notes.append(strText); }
    const QStringList& Notes() const { return m_notes; }
    // Printed with the notes, after the bar's line.
    void Result(const SWorkerResult& result) override { m_strResult = ResultText(result); }
    const QString& ResultLine() const { return m_strResult; }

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
    const bool m_bTerminal;
    const std::uint32_t m_nCount;  // 0 for a script: percent only
    const std::uint32_t m_nChunk;
    std::uint32_t m_nRefusedLine = 0;  // scripts only
    QStringList m_notes;
    QString m_strResult;
    int m_nSteps = 0;
    int m_nWidth = 0;
    bool m_bDrawn = false;
    QElapsedTimer m_timer;
};

void PrintVerdict(CCliContext& ctx, const SVerifyReport& report)
{
    if (report.Identical()) {
        // A file longer than the range: the verdict covers the range's bytes only.
        if (report.nFileBeyond > 0) {
            ctx.Err() << QStringLiteral("identical (%1 %2; the file has %3 more)")
                             .arg(GroupedCount(report.nCount), QLatin1String(report.nCount == 1 ? "byte" : "bytes"),
                                  GroupedCount(report.nFileBeyond))
                      << Qt::endl;
        } else {
            ctx.Err() << "identical" << Qt::endl;
        }
        return;
    }
    if (!report.runs.empty()) {
        for (const SDifferenceRun& run : report.runs)
            ctx.Out() << DifferenceRunLine(run) << '\n';
    } else {
        for (const SVerifyDifference& d : report.differences) {
            ctx.Out() << QStringLiteral("0x%1 drive 0x%2 file 0x%3\n")
                             .arg(d.nAddress, 8, 16, QLatin1Char('0'))
                             .arg(d.nDrive, 2, 16, QLatin1Char('0'))
                             .arg(d.nFile, 2, 16, QLatin1Char('0'));
        }
    }
    ctx.Out() << DifferenceCountText(report.nDifferent) << Qt::endl;
}

// After a worker's join: the progress line ended, the notes, a verify's verdict, the result
// line, and the exit code.
int FinishWorkerRun(CCliContext& ctx, CCliWorkerSink& sink, unsigned nStatusBefore, bool bInterrupted,
                    const SVerifyReport* pVerify)
{
    const bool bFailed = ctx.FirstStatus() != nStatusBefore;
    sink.Finish(!bFailed && !bInterrupted);
    // Even with --quiet: a note says what became of the user's data.
    for (const QString& strNote : sink.Notes())
        ctx.Err() << strNote << Qt::endl;
    if (pVerify != nullptr && pVerify->bCompared)
        PrintVerdict(ctx, *pVerify);
    if (!sink.ResultLine().isEmpty())
        ctx.Note(sink.ResultLine());
    if (bInterrupted) {
        ctx.Note(QStringLiteral("Interrupted"));
        // Any failure outranks the interruption: 130 would hide a partial file that was not saved.
        if (ctx.FirstStatus() == 0)
            return CLI_EXIT_INTERRUPTED;
    }
    return ctx.ExitCode();
}

// The sampler's rows as CSV, written on the sampler's thread while the command waits.
class CCliWatchSink : public IWatchSink
{
public:
    CCliWatchSink(CCliContext& ctx, QTextStream& out) : m_ctx(ctx), m_out(out) {}

    void Sample(const SWatchSample& sample) override
    {
        m_out << QString::number(sample.tSeconds, 'f', 4);
        for (const std::optional<std::int64_t>& value : sample.values)
            m_out << ',' << (value ? QString::number(*value) : QString());
        if (sample.IsGap())
            m_out << QString(qsizetype(m_nEntries), QLatin1Char(','));
        m_out << '\n';
        if (!sample.IsGap()) {
            if (m_nSamples == 0)
                m_tFirst = sample.tSeconds;
            m_tLast = sample.tSeconds;
            ++m_nSamples;
        }
    }
    // Once a second: whoever reads the output as it comes sees whole rows.
    void RateMeasured(double) override { m_out.flush(); }
    void Progress() override {}
    void Step() override {}
    void Error(unsigned nStatus) override { m_ctx.ReportError(nStatus, 0); }
    void Refused(const SRefusal& refusal) override { m_ctx.ReportError(refusal.status, 0, refusal.strReason); }
    void Disconnected() override { m_ctx.Disconnected(); }
    void UpdateView() override {}
    void Finished(EWorker) override {}
    void Note(const QString& strText) override { m_notes.append(strText); }

    std::size_t m_nEntries = 0;
    std::uint64_t m_nSamples = 0;
    double m_tFirst = 0;
    double m_tLast = 0;
    QStringList m_notes;

private:
    CCliContext& m_ctx;
    QTextStream& m_out;
};

} // namespace

void ConnectQuietly(CCliContext& ctx)
{
    if (!ctx.Link().Connect(CAdapterLink::EFailure::Silent))
        ctx.ExplainFailedConnect();
}

int RunDriveWorker(CCliContext& ctx, ECliWorker worker, const QString& strFileName, std::uint32_t nStart,
                   std::uint32_t nEnd, bool bVerify, std::shared_ptr<CDownloadTarget> pTarget)
{
    const bool bScript = worker == ECliWorker::Script;
    // Reported to on the worker's thread; this thread only waits for the join meanwhile.
    const auto pSink = std::make_shared<CCliWorkerSink>(ctx, bScript ? 0 : nEnd - nStart + 1);
    std::shared_ptr<SVerifyReport> pVerify;
    const bool bVerifyWorker = worker == ECliWorker::Verify || worker == ECliWorker::VerifyRuns;
    if (bVerifyWorker || (worker == ECliWorker::Upload && bVerify))
        pVerify = std::make_shared<SVerifyReport>();
    const unsigned nStatusBefore = ctx.FirstStatus();

    std::unique_ptr<CInterruptGuard> pGuard;
    std::thread thread;
    if (bScript) {
        // A script cannot be stopped: Ctrl+C keeps its usual meaning.
        thread = std::thread(ScriptThreadProc, SScriptJob{strFileName, pSink, ctx.Link().Controllers()});
    } else {
        STransferJob job{strFileName, nStart, nEnd, pVerify, CCancelToken(), pSink, std::move(pTarget),
                         ctx.Link().Controllers()};
        job.bListRuns = worker == ECliWorker::VerifyRuns;
        pGuard = std::make_unique<CInterruptGuard>(job.cancel);
        thread = std::thread(worker == ECliWorker::Download ? DownloadThreadProc
                                 : bVerifyWorker            ? VerifyThreadProc
                                                            : UploadThreadProc,
                             std::move(job));
    }
    thread.join();
    const bool bInterrupted = pGuard && g_cliInterrupt.bInterrupted.load() != 0;
    pGuard.reset();

    return FinishWorkerRun(ctx, *pSink, nStatusBefore, bInterrupted, pVerify.get());
}

int RunFindWorker(CCliContext& ctx, SFindJob job, std::uint64_t nCount)
{
    const auto pSink = std::make_shared<CCliWorkerSink>(ctx, std::uint32_t(nCount));
    job.pSink = pSink;
    job.cancel = CCancelToken();
    job.pLink = ctx.Link().Controllers();
    const unsigned nStatusBefore = ctx.FirstStatus();

    auto pGuard = std::make_unique<CInterruptGuard>(job.cancel);
    std::thread thread(FindThreadProc, std::move(job));
    thread.join();
    const bool bInterrupted = g_cliInterrupt.bInterrupted.load() != 0;
    pGuard.reset();

    return FinishWorkerRun(ctx, *pSink, nStatusBefore, bInterrupted, nullptr);
}

int RunScanPasses(CCliContext& ctx, const std::shared_ptr<CChangeScanner>& pScanner,
                  const std::vector<SScanStep>& steps, int nIntervalMs)
{
    // One token for the whole run: Ctrl+C in the wait between passes stops it too.
    const CCancelToken cancel;
    CInterruptGuard guard(cancel);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nIntervalMs);
            while (!cancel.IsCancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    until - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
            if (cancel.IsCancelled()) {
                ctx.Note(QStringLiteral("Interrupted"));
                return ctx.FirstStatus() == 0 ? CLI_EXIT_INTERRUPTED : ctx.ExitCode();
            }
        }
        const auto pSink = std::make_shared<CCliWorkerSink>(ctx, pScanner->ByteCount());
        const unsigned nStatusBefore = ctx.FirstStatus();
        const int nPassesBefore = pScanner->PassCount();
        std::thread thread(ScanThreadProc, SScanJob{pScanner, steps[i], cancel, pSink, ctx.Link().Controllers()});
        thread.join();
        const bool bInterrupted = g_cliInterrupt.bInterrupted.load() != 0;
        const int nExit = FinishWorkerRun(ctx, *pSink, nStatusBefore, bInterrupted, nullptr);
        if (nExit != CLI_EXIT_OK || pScanner->PassCount() == nPassesBefore)
            return nExit;
    }
    return CLI_EXIT_OK;
}

int RunWatchSampler(CCliContext& ctx, SWatchJob job, QTextStream& out)
{
    out << "time_s";
    for (const SWatchEntry& entry : job.entries)
        out << ',' << entry.strText;
    out << '\n';
    const auto pSink = std::make_shared<CCliWatchSink>(ctx, out);
    pSink->m_nEntries = job.entries.size();
    job.pSink = pSink;
    job.cancel = CCancelToken();
    job.pLink = ctx.Link().Controllers();
    job.bResume = false;

    CInterruptGuard guard(job.cancel);
    std::thread thread(WatchThreadProc, std::move(job));
    thread.join();
    const bool bInterrupted = g_cliInterrupt.bInterrupted.load() != 0;
    out.flush();

    for (const QString& strNote : pSink->m_notes)
        ctx.Err() << strNote << Qt::endl;
    // The rate the samples came at, from the first to the last.
    const double fSpan = pSink->m_tLast - pSink->m_tFirst;
    const double fRate = pSink->m_nSamples > 1 && fSpan > 0 ? double(pSink->m_nSamples - 1) / fSpan : 0.0;
    ctx.Err() << QStringLiteral("%1 samples, %2 a second").arg(GroupedCount(pSink->m_nSamples)).arg(fRate, 0, 'f', 1)
              << Qt::endl;
    if (bInterrupted) {
        ctx.Note(QStringLiteral("Interrupted"));
        if (ctx.FirstStatus() == 0)
            return CLI_EXIT_INTERRUPTED;
    }
    return ctx.ExitCode();
}
