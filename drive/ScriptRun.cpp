#include "drive/ScriptRun.h"

CScriptRun::CScriptRun() : m_proc(ScriptThreadProc)
{
}

CScriptRun::~CScriptRun()
{
    if (m_pThread && m_pThread->joinable())
        m_pThread->join();
}

bool CScriptRun::Start(SScriptJob job)
{
    if (m_bRunning || !m_proc)
        return false;
    m_bRunning = true;
    m_pEnded = std::make_shared<std::atomic<bool>>(false);
    m_pThread = std::make_unique<std::thread>(
        [proc = m_proc, job = std::move(job), pEnded = m_pEnded]() mutable {
            proc(std::move(job));
            pEnded->store(true);
        });
    return true;
}

bool CScriptRun::HasEnded() const
{
    return !m_pThread || m_pEnded->load();
}

void CScriptRun::Finish()
{
    if (m_pThread) {
        if (m_pThread->joinable())
            m_pThread->join();
        m_pThread.reset();
    }
    m_bRunning = false;
}
