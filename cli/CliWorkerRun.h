#pragma once
// Runs a download, upload or script worker from the command line: the same thread function
// the dialogs and the main frame start, its reports going straight to the context (status
// codes, disconnection), its progress drawn as a bar on a terminal, Ctrl+C as "Cancel".

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CCliContext;
class CDownloadTarget;

enum class ECliWorker
{
    Download,
    Upload,
    Script,
    Verify,  // the range compared with the file
    VerifyRuns,  // the same, listing every differing run
};

// A new controller in the context's link, opened if the adapter answers. A failure stays
// silent, as the main frame's first connect does: the worker reports it where it matters.
// Only an adapter held by another program is named at once, since the status cannot tell.
void ConnectQuietly(CCliContext& ctx);

// Runs the worker to its end; the exit code: the first status reported, else
// CLI_EXIT_INTERRUPTED when Ctrl+C stopped a download, upload or verify. bVerify reads an
// upload back. A verify's verdict: "identical" on stderr ("identical (16 bytes; the file has
// 1,008 more)" after an upload of a longer file), or the first differences and
// their number on stdout (and "Verify failed", exit 10); for VerifyRuns every differing run,
// one a line ("0x00080010 +3 drive 12 34 56 file 00 00 00"), before that number.
// pTarget: a download's output, opened before the drive was read (null: the worker opens it).
int RunDriveWorker(CCliContext& ctx, ECliWorker worker, const QString& strFileName,
                   std::uint32_t nStart = 0, std::uint32_t nEnd = 0, bool bVerify = false,
                   std::shared_ptr<CDownloadTarget> pTarget = nullptr);

struct SFindJob;

// Runs a search to its end, Ctrl+C stopping it as it stops a download; the job's sink and
// token are set here. The exit code as RunDriveWorker's; the report is in the job's pReport.
int RunFindWorker(CCliContext& ctx, SFindJob job, std::uint64_t nCount);

class CChangeScanner;
struct SScanStep;

// Runs the scan's passes one after another, nIntervalMs apart, each a worker reading the
// scanner's range; each pass's result line is printed as it ends. Ctrl+C stops the pass that
// runs or the wait between passes; a pass cut short ends the run, the candidates as the
// last whole pass left them. The exit code as RunDriveWorker's.
int RunScanPasses(CCliContext& ctx, const std::shared_ptr<CChangeScanner>& pScanner,
                  const std::vector<SScanStep>& steps, int nIntervalMs);

struct SWatchJob;
class QTextStream;

// Runs the watch list's sampler until its limit or Ctrl+C: the CSV header ("time_s," and each
// entry as typed), then one row per sample on out (time in seconds to 0.1 ms, values in
// decimal; a gap's row has no values), and at the end the achieved rate on stderr. The job's
// sink and token are set here. Ctrl+C ends the run with 130 as it ends a scan; a link failure
// with its status.
int RunWatchSampler(CCliContext& ctx, SWatchJob job, QTextStream& out);

// 128 + SIGINT, as shells report an interrupted program.
constexpr int CLI_EXIT_INTERRUPTED = 130;
