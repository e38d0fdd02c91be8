#pragma once
// How a download, upload, verify or script worker reports: the job carries a sink, and the
// one who started the worker decides where its reports go. The GUI routes them through its
// report relay (drive/ReportRelay.h) to the user-interface thread; the command line reports
// directly.

#include "usb/LinkReporter.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// Which worker ended: each has its own finished message.
enum class EWorker
{
    Script,
    Download,  // a verify is a download that keeps its bytes
    Upload,
    Find,  // a search of drive memory
    Scan,  // one pass of the change scanner
    Snapshot,  // a range read into memory
    Watch,  // the watch list's sampler
};

// What a worker is doing, for the status text: "Uploading 0x400000–0x43FFFF…".
enum class ETask
{
    None,  // nothing runs: the bar goes back to idle
    Download,
    Upload,
    Verify,  // the range read back and compared
    Script,
    Find,  // "Searching 0x80000–0x9FFFF… 40 %"
    Scan,  // "Scanning 0x8000–0xFFFF… 40 %"
    Snapshot,  // "Reading 0x8000–0xFFFF… 40 %"
};

struct SWorkerTask
{
    ETask task = ETask::None;
    std::uint32_t nStart = 0;  // the range; a script has none
    std::uint32_t nEnd = 0;    // inclusive
    QString strFileName;       // a script's
};

// The status text of a task at nPercent: "Uploading 0x400000–0x43FFFF… 40 %"; empty for none.
QString ProgressText(const SWorkerTask& task, int nPercent);

// How a run ended, for the log and the dialog's result line. Reported once before Finished
// by a run that moved anything or ran to its end; a run refused before its first transfer
// reports only its status.
struct SWorkerResult
{
    EWorker worker = EWorker::Download;
    bool bComplete = false;    // the whole range, or every line of the script
    std::uint64_t nDone = 0;   // bytes moved; for a script, the lines written
    std::uint64_t nTotal = 0;  // bytes of the range; for a script, its lines with a write
    std::uint32_t nStart = 0;  // the range's first address
    QString strFileName;       // the download's file, the script
    qint64 nElapsedMs = 0;     // from the first command to the last
    enum class EVerify
    {
        NotAsked,
        Verified,     // read back and identical
        Differs,      // read back and different
        NotCompared,  // asked, but the read back did not happen or did not finish
    } verify = EVerify::NotAsked;
    // A search's: the range searched (nStart to nEnd; nRanges > 1 names only their count),
    // whether it listed every match, how many it found and, for a Next or Previous, where.
    std::uint32_t nEnd = 0;
    int nRanges = 1;
    bool bFindAll = false;
    std::uint64_t nMatches = 0;
    std::uint32_t nFoundAt = 0;
    // A scan pass's number; its candidates left are nMatches.
    int nPass = 0;
};

// "Downloaded 262,144 bytes from 0x400000 to f.bin in 0.37 s", "Uploaded 4,096 bytes to
// 0x8000, verified", "Script setup.txt: 120 lines written", "Found 3 matches in
// 0x80000–0x9FFFF", "Found at 0x80123", "Not found in 0x80000–0x9FFFF", or what a run cut
// short did ("Search stopped after 65,536 of 131,072 bytes"); a scan pass's "Scan pass 2 of
// 0x8000–0xFFFF: 14 candidates".
QString ResultText(const SWorkerResult& result);

// Called on the worker's thread, in the order of the run; Finished is the last call. The
// link's reports (Error, Refused, Disconnected) come from ILinkReporter.
class IWorkerSink : public ILinkReporter
{
public:
    virtual void Progress() = 0;  // the bar starts again; at a run's end, the bar goes idle
    // The bar starts again for this task (a sink that shows no status text takes Progress).
    virtual void Task(const SWorkerTask& task) { (void)task; Progress(); }
    virtual void Step() = 0;      // a tenth more
    virtual void UpdateView() = 0;  // drive memory changed
    virtual void Finished(EWorker worker) = 0;
    // A script line refused with 157 or 158, 1-based; comes just before its Error.
    virtual void LineRefused(std::uint32_t nLine) { (void)nLine; }
    // A sentence the user must read about the result (a partial file kept, bytes that could
    // not be compared): the status bar shows it for a while, the command line prints it.
    virtual void Note(const QString& strText) { (void)strText; }
    // The run's result, just before Finished.
    virtual void Result(const SWorkerResult& result) { (void)result; }
};

using WorkerSinkPtr = std::shared_ptr<IWorkerSink>;

// "1,024": a byte count in a note, grouped the same in every locale.
QString GroupedCount(std::uint64_t n);

// A job's sink in the GUI: everything goes to pReports (the frame's relay), Finished to
// pFinished (the dialog that started the job; the same as pReports when the frame did). A
// refused script line becomes a note beside its status. Either may be null: nobody hears.
class CRoutedSink : public IWorkerSink
{
public:
    explicit CRoutedSink(std::shared_ptr<IWorkerSink> pReports, std::shared_ptr<IWorkerSink> pFinished = nullptr)
        : m_pReports(std::move(pReports)), m_pFinished(pFinished ? std::move(pFinished) : m_pReports)
    {
    }

    void Progress() override;
    void Task(const SWorkerTask& task) override;
    void Step() override;
    void Error(unsigned nStatus) override;
    void Refused(const SRefusal& refusal) override;
    void Disconnected() override;
    void UpdateView() override;
    void Finished(EWorker worker) override;
    // To the reports and to the finished report's receiver (the dialog shows it), once.
    void Result(const SWorkerResult& result) override;
    // The status bar names a refused script line: a note beside the status's text.
    void LineRefused(std::uint32_t nLine) override;
    void Note(const QString& strText) override;

private:
    void NoteRefusedLine(unsigned nStatus);

    std::shared_ptr<IWorkerSink> m_pReports;
    std::shared_ptr<IWorkerSink> m_pFinished;
    std::uint32_t m_nRefusedLine = 0;  // until the status it comes before
};

// The stop request of one job, shared by the worker and whoever may stop it (a dialog's
// "Cancel", Ctrl+C). A new token is clear; copies share the flag.
class CCancelToken
{
public:
    CCancelToken() : m_pFlag(std::make_shared<std::atomic<bool>>(false)) {}

    void Cancel() const { m_pFlag->store(true); }
    bool IsCancelled() const { return m_pFlag->load(); }
    // For a signal handler: lock-free, and alive as long as a copy of the token.
    std::atomic<bool>* Flag() const { return m_pFlag.get(); }

private:
    std::shared_ptr<std::atomic<bool>> m_pFlag;
};
