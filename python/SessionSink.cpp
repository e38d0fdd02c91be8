/*
 * Numbers and joins the reported statuses into printable lines, keeps the first for the exception,
 * and turns the step count into bytes.
 */
#include "python/SessionSink.h"

#include "platform/StatusCodes.h"
#include "python/SessionError.h"

#include <algorithm>

std::uint64_t CSessionSink::Done(std::uint64_t nTotal) const
{
    // Read once, so the check and the sum use the same count while another thread steps.
    const int nSteps = m_nSteps.load();
    if (nSteps <= 0)
        return 0;
    // Rounded up: 25 bytes give tenths of 3, so step 4 means 9 done, and step 10 gives 27, capped
    // to 25.
    const std::uint64_t nChunk = (nTotal + 9) / 10;
    return std::min<std::uint64_t>(std::uint64_t(nSteps - 1) * nChunk, nTotal);
}

void CSessionSink::AddStatus(unsigned nStatus, const QString& strReason)
{
    QString strText = StatusLine(static_cast<EStatusCode>(nStatus), strReason);
    // The number goes in first, so a "%1" inside the reason is not taken for a placeholder.
    if (m_nRefusedLine != 0)
        strText = QStringLiteral("line %1: %2").arg(m_nRefusedLine).arg(strText);
    m_lines.append(strText);
    if (m_nFirstStatus == 0) {
        m_nFirstStatus = nStatus;
        m_nFirstLine = m_nRefusedLine;
    }
}

void CSessionSink::ThrowIfFailed() const
{
    if (m_nFirstStatus != 0)
        throw CSessionError(m_nFirstStatus, m_lines.join(QLatin1Char('\n')), m_nFirstLine);
}
