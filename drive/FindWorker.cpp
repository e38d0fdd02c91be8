/*
 * One search job runs here from start to finish: the job is validated, drive memory is read in
 * spans, the matcher runs over each span, and the report is filled before the sink hears the
 * result. Forward search looks at the data as blocks arrive and can stop early, while the backward
 * and find-all searches need the whole span first. A wrapped search makes a second read that
 * overlaps the first by just enough to catch matches across the starting point. On every path
 * Finished is the last call to the sink.
 */
#include "drive/FindWorker.h"

#include "drive/FindMatcher.h"
#include "drive/RangeRead.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Results", pszText);
}

using SSpan = SRangeRead;

// Ties the reads of one search together and keeps the running byte count and the stopping address.
// It holds references to the job and its sink, so both must outlive it.
class CSearch
{
public:
    explicit CSearch(const SFindJob& job) : m_job(job), m_sink(*job.pSink), m_matcher(job.pattern) {}

    // Reads nCount bytes at nStart as a download does; enough(bytes, nRead) is asked after
    // each block, true ends the read.
    SSpan Read(std::uint32_t nStart, std::uint32_t nCount, const RangeReadEnough& enough = {})
    {
        // The task names its last address, inclusive, so nCount must be at least 1.
        m_sink.Task(SWorkerTask{ETask::Find, nStart, nStart + nCount - 1, {}});
        SSpan span = ReadDriveRange(m_job.cancel, m_sink, m_job.pLink, nStart, nCount, enough);
        // Both reads of a wrapped search are added, so bytes in their overlap count twice.
        m_nSearched += span.nRead;
        if (!span.bWhole)
            m_nStoppedAt = nStart + span.nRead;
        return span;
    }

    const CFindMatcher& Matcher() const { return m_matcher; }
    IWorkerSink& Sink() { return m_sink; }
    std::uint64_t Searched() const { return m_nSearched; }
    std::uint32_t StoppedAt() const { return m_nStoppedAt; }

private:
    const SFindJob& m_job;
    IWorkerSink& m_sink;
    CFindMatcher m_matcher;
    std::uint64_t m_nSearched = 0;
    std::uint32_t m_nStoppedAt = 0;
};

std::uint32_t SpanEnd(std::uint32_t nFrom, std::size_t nSize, std::uint32_t nEnd)
{
    // The last byte a match starting just before nFrom may reach.
    const std::uint64_t nReach = std::uint64_t(nFrom) + nSize - 2;
    return std::uint32_t(std::min<std::uint64_t>(nReach, nEnd));
}

constexpr std::size_t npos = CFindMatcher::npos;

// Records the match at span offset nAt, with the bytes around it that the span read.
void AddMatch(SFindReport& report, const SSpan& span, std::size_t nAt, std::size_t nSize, std::uint32_t nContext)
{
    // The context is clipped to the bytes this span read. A 2-byte match at offset 5 with a
    // context of 16 takes offsets 0 up to, but not including, 23, or fewer if the span is shorter.
    const std::size_t nFirst = nAt > nContext ? nAt - nContext : 0;
    const std::size_t nEnd = std::min<std::size_t>(span.nRead, nAt + nSize + nContext);
    report.matches.push_back(span.nStart + std::uint32_t(nAt));
    report.around.push_back(SFindBytes{span.nStart + std::uint32_t(nFirst),
                                       {span.bytes.begin() + std::ptrdiff_t(nFirst), span.bytes.begin() + std::ptrdiff_t(nEnd)}});
}

// The first match at or after nFrom, else (wrapping) the first before it. False: cut short.
bool FindForward(CSearch& search, const SFindRange& range, std::uint32_t nFrom, bool bWrap, std::uint32_t nContext,
                 SFindReport& report)
{
    const CFindMatcher& matcher = search.Matcher();
    std::size_t nFound = npos;
    std::size_t nScanned = 0;  // matches starting before this were looked for
    const auto foundIn = [&](const std::uint8_t* pBytes, std::uint32_t nRead) {
        // Each call sees the span from its beginning but resumes at nScanned. With a pattern of 4
        // and 64 bytes read, starts 0 to 60 are done and the next call begins at 61, so a match
        // across two blocks is found and nothing is tested twice. The size test keeps the
        // subtraction from wrapping while too few bytes are there.
        nFound = matcher.Next(pBytes, nRead, nScanned);
        if (nRead + 1 >= matcher.Size())
            nScanned = nRead + 1 - matcher.Size();
        return nFound != npos;
    };
    const SSpan ahead = search.Read(nFrom, range.nEnd - nFrom + 1, foundIn);
    // The hit is tested before bWhole, since a match counts even when the read ended before the
    // span did.
    if (nFound != npos) {
        AddMatch(report, ahead, nFound, matcher.Size(), nContext);
        return true;
    }
    if (!ahead.bWhole)
        return false;
    // A search that began at the range's start has already covered all of it, so there is nothing
    // to wrap to.
    if (!bWrap || nFrom == range.nStart)
        return true;
    search.Sink().Note(Tr("Search wrapped at the region's end"));
    report.bWrapped = true;
    // The offsets now count from the range's start; keeping the old value would skip the beginning
    // of the second span.
    nScanned = 0;
    const std::uint32_t nEnd = SpanEnd(nFrom, matcher.Size(), range.nEnd);
    const SSpan behind = search.Read(range.nStart, nEnd - range.nStart + 1, foundIn);
    // A match here starts before nFrom: the span ends where such a match could.
    if (nFound != npos)
        AddMatch(report, behind, nFound, matcher.Size(), nContext);
    return behind.bWhole;
}

// The last match starting before nFrom, else (wrapping) the last at or after it.
bool FindBackward(CSearch& search, const SFindRange& range, std::uint32_t nFrom, bool bWrap, std::uint32_t nContext,
                  SFindReport& report)
{
    const CFindMatcher& matcher = search.Matcher();
    if (nFrom > range.nStart) {
        const std::uint32_t nEnd = SpanEnd(nFrom, matcher.Size(), range.nEnd);
        // No early stop is passed: which match is the last is known only when the whole span is
        // in.
        const SSpan behind = search.Read(range.nStart, nEnd - range.nStart + 1);
        if (!behind.bWhole)
            return false;
        // The limit is an offset in this span, so matches starting at or after nFrom are left out
        // although the span reaches a little past it.
        const std::size_t nFound = matcher.Previous(behind.bytes.data(), behind.nRead, nFrom - range.nStart);
        if (nFound != npos) {
            AddMatch(report, behind, nFound, matcher.Size(), nContext);
            return true;
        }
        if (!bWrap)
            return true;
        search.Sink().Note(Tr("Search wrapped at the region's start"));
        report.bWrapped = true;
    }
    const SSpan ahead = search.Read(nFrom, range.nEnd - nFrom + 1);
    if (!ahead.bWhole)
        return false;
    // Passing the byte count as the limit excludes no start; Previous itself lowers it to the last
    // one that fits.
    const std::size_t nFound = matcher.Previous(ahead.bytes.data(), ahead.nRead, ahead.nRead);
    if (nFound != npos)
        AddMatch(report, ahead, nFound, matcher.Size(), nContext);
    return true;
}

bool FindAll(CSearch& search, const std::vector<SFindRange>& ranges, std::uint32_t nContext, SFindReport& report)
{
    for (const SFindRange& range : ranges) {
        // A search cut short still lists what it found in the bytes it read.
        const SSpan span = search.Read(range.nStart, range.nEnd - range.nStart + 1);
        // Each range is searched alone, so a match running from one range into the next is not
        // found. Matching stops at nRead, the bytes that really arrived.
        for (const std::size_t nAt : search.Matcher().All(span.bytes.data(), span.nRead))
            AddMatch(report, span, nAt, search.Matcher().Size(), nContext);
        if (!span.bWhole)
            return false;
    }
    return true;
}

} // namespace

unsigned FindThreadProc(SFindJob job)
{
    IWorkerSink& sink = *job.pSink;
    std::shared_ptr<SFindReport> pReport = job.pReport ? job.pReport : std::make_shared<SFindReport>();
    SFindReport& report = *pReport;
    // Cleared before validation, so a refused job does not leave an earlier search's matches in a
    // reused report.
    report = {};

    // Bytes and mask must be equally long because the matcher walks both with one index. A range
    // of a single byte, start equal to end, is accepted.
    const bool bValid = !job.ranges.empty() && job.pattern.Size() > 0 && job.pattern.mask.size() == job.pattern.Size()
                        && std::all_of(job.ranges.begin(), job.ranges.end(),
                                       [](const SFindRange& r) { return r.nStart <= r.nEnd; });
    if (!bValid) {
        sink.Progress();
        sink.Finished(EWorker::Find);
        return 0;
    }

    const SFindRange range = job.ranges.front();
    // std::clamp needs its low bound not above the high one, which the validation has just
    // established. A start outside the range moves to the nearer edge.
    const std::uint32_t nFrom = std::clamp(job.nFrom, range.nStart, range.nEnd);
    CSearch search(job);
    bool bWhole = false;
    std::uint64_t nTotal = 0;
    switch (job.direction) {
    case EFindDirection::Forward:
        nTotal = std::uint64_t(range.nEnd) - range.nStart + 1;
        bWhole = FindForward(search, range, nFrom, job.bWrap, job.nContext, report);
        break;
    case EFindDirection::Backward:
        nTotal = std::uint64_t(range.nEnd) - range.nStart + 1;
        bWhole = FindBackward(search, range, nFrom, job.bWrap, job.nContext, report);
        break;
    case EFindDirection::All:
        // The total covers all ranges; the other two directions use only the first one. nFrom and
        // bWrap play no part here.
        for (const SFindRange& r : job.ranges)
            nTotal += std::uint64_t(r.nEnd) - r.nStart + 1;
        bWhole = FindAll(search, job.ranges, job.nContext, report);
        break;
    }
    report.bComplete = bWhole;
    report.nSearched = search.Searched();
    report.nStoppedAt = bWhole ? 0 : search.StoppedAt();

    // A search refused before its first read has only its status to say.
    if (bWhole || report.nSearched > 0) {
        // The result goes out for a complete search, with or without matches, and for one cut
        // short after some bytes.
        SWorkerResult result;
        result.worker = EWorker::Find;
        result.bComplete = bWhole;
        // Wrapping can read more than the range holds. For 0x1000 to 0x1FFF from 0x1800 with a
        // pattern of 4, the reads are 0x800 and 0x803 bytes, 0x1003 in all, and the cap brings
        // this to 0x1000.
        result.nDone = std::min(report.nSearched, nTotal);
        result.nTotal = nTotal;
        // With several ranges these are the bounds of the first one only; nRanges tells how many
        // there were.
        result.nStart = range.nStart;
        result.nEnd = range.nEnd;
        result.nRanges = job.direction == EFindDirection::All ? int(job.ranges.size()) : 1;
        result.bFindAll = job.direction == EFindDirection::All;
        result.nMatches = report.matches.size();
        // Zero can also be a real address, so nMatches is what tells whether anything was found.
        result.nFoundAt = report.matches.empty() ? 0 : report.matches.front();
        sink.Result(result);
    }
    sink.Progress();
    sink.Finished(EWorker::Find);
    return 0;
}
