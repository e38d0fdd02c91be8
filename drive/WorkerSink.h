#pragma once
// How a download, upload, verify or script worker reports: the job carries a sink, and the
// one who started the worker decides where its reports go. The window sink posts the
// registered messages the frame and the dialogs handle; the command line reports directly.

#include "platform/Messages.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class CUsbController;

// Which worker ended: each has its own finished message.
enum class EWorker
{
    Script,    // UWM_THREAD1_FINISHED
    Download,  // UWM_THREAD2_FINISHED; a verify is a download that keeps its bytes
    Upload,    // UWM_THREAD3_FINISHED
};

// Called on the worker's thread, in the order of the run; Finished is the last call.
class IWorkerSink
{
public:
    virtual ~IWorkerSink() = default;

    virtual void Progress() = 0;  // the bar starts again (UWM_SET_PROGRESS)
    virtual void Step() = 0;      // a tenth more (UWM_STEP_PROGRESS)
    virtual void Error(unsigned nStatus) = 0;
    virtual void Disconnected() = 0;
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

// Posts the registered messages: progress, status codes, disconnection and the view update to
// hMainWnd, the finished message to hFinished. Handles that name no live window drop them.
class CWindowSink : public IWorkerSink
{
public:
    explicit CWindowSink(HWND hMainWnd, HWND hFinished = 0)
        : m_hMainWnd(hMainWnd), m_hFinished(hFinished != 0 ? hFinished : hMainWnd)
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
    HWND m_hMainWnd;
    HWND m_hFinished;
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

// What every worker that catches a CUsbException does, as ReportUsbFailure does for a window:
// close the link it used, report 150, and the disconnection unless the installed controller
// is another one by now.
void ReportUsbFailure(CUsbController* pController, IWorkerSink& sink);
