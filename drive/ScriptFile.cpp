#include "drive/ScriptFile.h"

#include <QIODevice>

#include <cstring>

bool IsScriptLineSkipped(const QByteArray& line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return c == '#';
    }
    return true;
}

namespace {

// A tenth of the file, rounded up; thresholds kept in single precision. Each line read (and
// the read that finds the end) may pass one threshold.
class CScriptProgress
{
public:
    explicit CScriptProgress(std::uint32_t nLength)
        : m_fSlice(static_cast<float>((nLength + 9) / 10)), m_fThreshold(m_fSlice)
    {
    }

    // A line has been read up to nPosition: the step, if due, goes before the next write.
    void LineRead(std::uint64_t nPosition, SScriptPlan& plan)
    {
        if (m_fThreshold <= static_cast<float>(static_cast<std::uint32_t>(nPosition))) {
            m_fThreshold += m_fSlice;
            plan.steps.push_back(plan.writes.size());
        }
    }

private:
    const float m_fSlice;
    float m_fThreshold;
};

// Line nLine, without its line end: STATUS_OK when it is taken into the plan or skipped.
EStatusCode TakeLine(const QByteArray& line, std::uint32_t nLine, SScriptPlan& plan)
{
    if (IsScriptLineSkipped(line))
        return STATUS_OK;
    SScriptWrite write;
    SRefusal refusal;
    if (const EStatusCode nStatus = ParseScriptLine(line, write, &refusal)) {
        plan.nRefusedLine = nLine;
        plan.strRefusal = refusal.strReason;
        return nStatus;
    }
    plan.writes.push_back(write);
    return STATUS_OK;
}

} // namespace

EStatusCode ParseScriptFile(QIODevice& file, std::uint32_t nLength, SScriptPlan& plan)
{
    CScriptProgress progress(nLength);
    QByteArray line;  // the line read so far
    std::uint64_t nRead = 0;
    std::uint32_t nLine = 0;
    char block[65536];
    for (;;) {
        const qint64 nBlock = file.read(block, sizeof(block));
        if (nBlock < 0)
            return STATUS_FILE_ERROR;
        if (nBlock == 0)
            break;
        const std::uint64_t nBlockStart = nRead;
        nRead += static_cast<std::uint64_t>(nBlock);
        if (nRead > SCRIPT_FILE_LIMIT) {
            plan.bTooLarge = true;
            return STATUS_FILE_ERROR;
        }
        const char* const pEnd = block + nBlock;
        for (const char* p = block; p < pEnd;) {
            const char* pLineEnd = static_cast<const char*>(std::memchr(p, '\n', std::size_t(pEnd - p)));
            if (pLineEnd == nullptr) {
                line.append(p, pEnd - p);
                break;
            }
            line.append(p, pLineEnd - p);
            p = pLineEnd + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            progress.LineRead(nBlockStart + std::uint64_t(p - block), plan);
            if (const EStatusCode nStatus = TakeLine(line, ++nLine, plan))
                return nStatus;
            line.resize(0);  // keeps its capacity for the next line
        }
    }
    // The last line may lack its line end; an empty rest is no line.
    if (!line.isEmpty()) {
        progress.LineRead(nRead, plan);
        if (const EStatusCode nStatus = TakeLine(line, ++nLine, plan))
            return nStatus;
    }
    progress.LineRead(nRead, plan);  // the read that finds the end of the file
    return STATUS_OK;
}
