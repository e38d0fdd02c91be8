// find START (END|+LEN) PATTERN | --text TEXT [--utf16] | --value V --type TYPE: the range read
// as a download reads it, one line per match. Exit 11 when the whole range held none.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "cli/CliWorkerRun.h"
#include "drive/FindWorker.h"
#include "drive/LabelSet.h"
#include "drive/RangeRules.h"

namespace {

const char* const FIND_SYNOPSIS = "find START (END|+LEN) (PATTERN|--text TEXT [--utf16]|--value V --type TYPE)";

// One result line: "0x00080123  3F 46 4D". The one place a match is formatted.
// "0x00080123  3F 46 4D", and "  rom_table+0x23" when a label covers the address.
QString FindLine(std::uint32_t nAddress, const std::uint8_t* pBytes, std::size_t nCount, const CLabelSet& labels)
{
    QString strLine = QString::asprintf("0x%08X  ", nAddress) + PatternHex(pBytes, nCount);
    if (const QString strLabel = labels.NameAt(nAddress); !strLabel.isEmpty())
        strLine += QStringLiteral("  ") + strLabel;
    return strLine;
}

// The query from the words after the range; false with a synopsis-worthy reason when they
// do not make one.
bool ParseQueryWords(const QStringList& words, SFindQuery& query, QString& strWhy)
{
    bool bText = false, bUtf16 = false, bValue = false, bType = false, bPattern = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        const bool bHasNext = i + 1 < words.size();
        if (w == QLatin1String("--text") && bHasNext && !bText) {
            bText = true;
            query.strText = words[++i];
        } else if (w == QLatin1String("--value") && bHasNext && !bValue) {
            bValue = true;
            query.strText = words[++i];
        } else if (w == QLatin1String("--type") && bHasNext && !bType) {
            bType = true;
            query.strType = words[++i];
        } else if (w == QLatin1String("--utf16") && !bUtf16) {
            bUtf16 = true;
        } else if (!w.startsWith(QLatin1String("--")) && !bPattern) {
            bPattern = true;
            query.strText = w;
        } else {
            strWhy = QStringLiteral("'%1' not understood").arg(w);
            return false;
        }
    }
    const int nKinds = int(bText) + int(bValue) + int(bPattern);
    if (nKinds != 1 || bType != bValue || (bUtf16 && !bText)) {
        strWhy = QStringLiteral("give one of PATTERN, --text TEXT or --value V --type TYPE");
        return false;
    }
    query.kind = bText ? EFindKind::Text : bValue ? EFindKind::Value : EFindKind::Hex;
    query.bUtf16 = bUtf16;
    return true;
}

} // namespace

int CmdFind(CCliContext& ctx, const QStringList& args)
{
    if (args.size() < 3)
        return ctx.UsageError(QLatin1String(FIND_SYNOPSIS));

    SFindQuery query;
    QString strWhy;
    SFindPattern pattern;
    if (!ParseQueryWords(args.mid(2), query, strWhy) || !ParseFindQuery(query, pattern, &strWhy)) {
        ctx.Err() << "find: " << strWhy << Qt::endl;
        return ctx.UsageError(QLatin1String(FIND_SYNOPSIS));
    }

    const std::optional<SRange> checked = ctx.CheckReadRange(args[0], args[1]);
    if (!checked)
        return ctx.ExitCode();
    const SRange range = *checked;

    SFindJob job;
    job.pattern = pattern;
    job.ranges = {SFindRange{range.nStart, range.nEnd}};
    job.direction = EFindDirection::All;
    job.pReport = std::make_shared<SFindReport>();
    const std::shared_ptr<SFindReport> pReport = job.pReport;

    ConnectQuietly(ctx);
    const int nExit = RunFindWorker(ctx, std::move(job), std::uint64_t(range.nEnd) - range.nStart + 1);

    // Matches found before a failure or Ctrl+C are printed too; the exit code says the rest.
    for (std::size_t i = 0; i < pReport->matches.size(); ++i) {
        const std::uint32_t nAt = pReport->matches[i];
        const SFindBytes& around = pReport->around[i];
        ctx.Out() << FindLine(nAt, around.bytes.data() + (nAt - around.nAt), pattern.Size(), ctx.Labels()) << '\n';
    }
    ctx.Out().flush();
    if (nExit != CLI_EXIT_OK)
        return nExit;
    return pReport->matches.empty() ? CLI_EXIT_NOT_FOUND : CLI_EXIT_OK;
}
