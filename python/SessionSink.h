#pragma once
// The reports of one operation of a session: the workers' and the link's, kept as the
// command line prints them, read after the operation ended (the progress while it runs).

#include "drive/WorkerSink.h"

#include <QStringList>

#include <atomic>
#include <cstdint>

class CSessionSink : public IWorkerSink
{
public:
    // A line printed before the statuses (why an adapter would not open).
    void AddLine(const QString& strLine) { m_lines.append(strLine); }

    void Error(unsigned nStatus) override { AddStatus(nStatus, QString()); }
    void Refused(const SRefusal& refusal) override { AddStatus(refusal.status, refusal.strReason); }
    void Disconnected() override {}
    void Progress() override { m_nSteps.store(0); }
    void Step() override { m_nSteps.fetch_add(1); }
    void UpdateView() override {}
    void Finished(EWorker) override {}
    void LineRefused(std::uint32_t nLine) override { m_nRefusedLine = nLine; }
    void Note(const QString& strText) override { m_notes.append(strText); }

    // The bytes done of nTotal as the command line's bar counts them: a step comes before its
    // tenth, so the bytes done are those of the tenths before it.
    std::uint64_t Done(std::uint64_t nTotal) const;

    unsigned FirstStatus() const { return m_nFirstStatus; }
    std::uint32_t FirstScriptLine() const { return m_nFirstLine; }
    const QStringList& Lines() const { return m_lines; }
    const QStringList& Notes() const { return m_notes; }
    // Throws CSessionError with the first status and every line when a status was reported.
    void ThrowIfFailed() const;

private:
    void AddStatus(unsigned nStatus, const QString& strReason);

    std::atomic<int> m_nSteps{0};
    std::uint32_t m_nRefusedLine = 0;
    unsigned m_nFirstStatus = 0;
    std::uint32_t m_nFirstLine = 0;
    QStringList m_lines;
    QStringList m_notes;
};
