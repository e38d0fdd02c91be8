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
};

// Called on the worker's thread, in the order of the run; Finished is the last call. The
// link's reports (Error, Disconnected) come from ILinkReporter.
class IWorkerSink : public ILinkReporter
{
public:
    virtual void Progress() = 0;  // the bar starts again
    virtual void Step() = 0;      // a tenth more
    virtual void UpdateView() = 0;  // drive memory changed
    virtual void Finished(EWorker worker) = 0;
    // A script line refused with 157 or 158, 1-based; comes just before its Error.
    virtual void LineRefused(std::uint32_t nLine) { (void)nLine; }
    // A sentence the user must read about the result (a partial file kept, bytes that could
    // not be compared): the status bar shows it for a while, the command line prints it.
    virtual void Note(const QString& strText) { (void)strText; }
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
    void Step() override;
    void Error(unsigned nStatus) override;
    void Disconnected() override;
    void UpdateView() override;
    void Finished(EWorker worker) override;
    // The status bar names a refused script line: a note beside the status's text.
    void LineRefused(std::uint32_t nLine) override;
    void Note(const QString& strText) override;

private:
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
