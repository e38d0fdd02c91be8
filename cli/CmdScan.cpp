// scan START (END|+LEN) TYPE STEP... [--interval MS] [--aligned]: the change scanner's passes,
// each a read of the range as a download reads it; the survivors one a line. Exit 11 when
// none survive.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "cli/CliWorkerRun.h"
#include "drive/ChangeScanner.h"
#include "drive/RangeRules.h"
#include "drive/ScanStep.h"
#include "platform/NumberParse.h"

#include <memory>

namespace {

const char* const SCAN_SYNOPSIS = "scan START (END|+LEN) TYPE STEP... [--interval MS] [--aligned]";
constexpr int kDefaultIntervalMs = 500;
// An hour between passes is more than anyone waits at a terminal.
constexpr std::uint32_t kMaxIntervalMs = 3600 * 1000;

struct SScanWords
{
    SValueType type;
    std::vector<SScanStep> steps;
    int nIntervalMs = kDefaultIntervalMs;
    bool bAligned = false;
};

// TYPE and the words after it; false with the reason, quoting the word at fault.
bool ParseScanWords(const QStringList& words, SScanWords& out, QString& strWhy)
{
    const std::optional<SValueType> type = ParseValueType(words.value(0));
    if (!type) {
        strWhy = QStringLiteral("'%1' is no TYPE (u8, i16, u32le, ...)").arg(words.value(0));
        return false;
    }
    out.type = *type;
    bool bInterval = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w == QLatin1String("--aligned") && !out.bAligned) {
            out.bAligned = true;
        } else if (w == QLatin1String("--interval") && !bInterval) {
            std::uint32_t nMs = 0;
            if (i + 1 >= words.size() || !ParseNumber(words[i + 1], nMs) || nMs > kMaxIntervalMs) {
                strWhy = QStringLiteral("'--interval %1' is no number of milliseconds up to %2")
                             .arg(words.value(i + 1))
                             .arg(kMaxIntervalMs);
                return false;
            }
            bInterval = true;
            out.nIntervalMs = int(nMs);
            ++i;
        } else if (w.startsWith(QLatin1String("--"))) {
            strWhy = QStringLiteral("'%1' not understood").arg(w);
            return false;
        } else {
            const std::optional<SScanStep> step = ParseScanStep(w, out.type, out.steps.empty(), &strWhy);
            if (!step)
                return false;
            out.steps.push_back(*step);
        }
    }
    if (out.steps.empty()) {
        strWhy = QStringLiteral("give at least one STEP");
        return false;
    }
    return true;
}

} // namespace

int CmdScan(CCliContext& ctx, const QStringList& args)
{
    if (args.size() < 4)
        return ctx.UsageError(QLatin1String(SCAN_SYNOPSIS));
    SScanWords words;
    QString strWhy;
    if (!ParseScanWords(args.mid(2), words, strWhy)) {
        ctx.Err() << "scan: " << strWhy << Qt::endl;
        return ctx.UsageError(QLatin1String(SCAN_SYNOPSIS));
    }
    const std::optional<SRange> range = ctx.CheckReadRange(args[0], args[1]);
    if (!range)
        return ctx.ExitCode();

    const auto pScanner = std::make_shared<CChangeScanner>(SScanSetup{range->nStart, range->nEnd, words.type, words.bAligned});
    ConnectQuietly(ctx);
    const int nExit = RunScanPasses(ctx, pScanner, words.steps, words.nIntervalMs);

    // The survivors of the last whole pass, also after a failure or Ctrl+C; the exit code
    // says the rest.
    for (const std::uint32_t nAddress : pScanner->Candidates())
        ctx.Out() << QString::asprintf("0x%08X ", nAddress) << *pScanner->CurrentValue(nAddress) << '\n';
    ctx.Out().flush();
    if (nExit != CLI_EXIT_OK)
        return nExit;
    return pScanner->CandidateCount() == 0 ? CLI_EXIT_NOT_FOUND : CLI_EXIT_OK;
}
