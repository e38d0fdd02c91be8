#pragma once
// One script run at a time on a thread of its own, for the user-interface thread that starts
// and ends it. The run ends by itself (a script cannot be cancelled); the owner joins it when
// the worker's finished report arrives, and a window may close only once the thread has ended.

#include "drive/ScriptWorker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CScriptRun
{
public:
    using Proc = std::function<unsigned(SScriptJob)>;

    CScriptRun();
    ~CScriptRun();  // joins a thread still running
    CScriptRun(const CScriptRun&) = delete;
    CScriptRun& operator=(const CScriptRun&) = delete;

    // Tests put a recording worker in place of ScriptThreadProc.
    void SetProc(Proc proc) { m_proc = std::move(proc); }

    // Starts the job; false (and nothing started) while a run is going or without a worker.
    bool Start(SScriptJob job);
    // From Start until Finish: the commands that reach the adapter stay disabled meanwhile.
    bool IsRunning() const { return m_bScriptRunning; }
    // The worker's thread has returned (set on that thread as its last act).
    bool HasEnded() const;
    // Joins the thread; called on the worker's finished report, which is its last post, so
    // the wait is short.
    void Finish();

private:
    Proc m_proc;
    std::unique_ptr<std::thread> m_pScriptThread;
    std::shared_ptr<std::atomic<bool>> m_pEnded;
    bool m_bScriptRunning = false;
};
