/*
 * Holds the thread of one script run: Start launches it, Finish joins it and permits the next. A
 * worker that has returned still counts as running until Finish.
 */
#include "drive/ScriptRun.h"

CScriptRun::CScriptRun() : m_proc(ScriptThreadProc)
{
}

CScriptRun::~CScriptRun()
{
    // Destroying a joinable std::thread would terminate the program.
    if (m_pScriptThread && m_pScriptThread->joinable())
        m_pScriptThread->join();
}

bool CScriptRun::Start(SScriptJob job)
{
    if (m_bScriptRunning || !m_proc)
        return false;
    m_bScriptRunning = true;
    m_pEnded = std::make_shared<std::atomic<bool>>(false);
    m_pScriptThread = std::make_unique<std::thread>(
        [proc = m_proc, job = std::move(job), pEnded = m_pEnded]() mutable {
            proc(std::move(job));
            pEnded->store(true);
        });
    return true;
}

bool CScriptRun::HasEnded() const
{
    // Before the first Start m_pEnded is null, so the thread is tested first.
    return !m_pScriptThread || m_pEnded->load();
}

void CScriptRun::Finish()
{
    if (m_pScriptThread) {
        if (m_pScriptThread->joinable())
            m_pScriptThread->join();
        m_pScriptThread.reset();
    }
    m_bScriptRunning = false;
}
