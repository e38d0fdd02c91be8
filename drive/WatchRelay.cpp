/*
 * Hands the sampler's worker reports to the sink given at construction and drops them when that
 * pointer is null. Samples, rates and the end of freezes leave as signals instead.
 */
#include "drive/WatchRelay.h"

CWatchRelay::CWatchRelay(WorkerSinkPtr pReports) : m_pReports(std::move(pReports))
{
    // A queued signal copies its arguments, so Qt must know the type before the first sample is
    // sent.
    qRegisterMetaType<SWatchSample>();
}

void CWatchRelay::Error(unsigned nStatus)
{
    if (m_pReports)
        m_pReports->Error(nStatus);
}

void CWatchRelay::Refused(const SRefusal& refusal)
{
    if (m_pReports)
        m_pReports->Refused(refusal);
}

void CWatchRelay::Disconnected()
{
    if (m_pReports)
        m_pReports->Disconnected();
}

void CWatchRelay::Note(const QString& strText)
{
    if (m_pReports)
        m_pReports->Note(strText);
}

void CWatchRelay::Result(const SWorkerResult& result)
{
    if (m_pReports)
        m_pReports->Result(result);
}

void CWatchRelay::Finished(EWorker worker)
{
    if (m_pReports)
        m_pReports->Finished(worker);
}
