// watch ENTRY... [--rate HZ|max] [--duration S | --samples N] [--csv FILE]: the watch list's
// sampler, its samples as CSV rows until the duration, the count or Ctrl+C.

#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "cli/CliWorkerRun.h"
#include "drive/WatchEntry.h"
#include "drive/WatchSampler.h"
#include "platform/NumberParse.h"
#include "platform/StatusCodes.h"

#include <QFile>

#include <cmath>
#include <cstdio>

namespace {

// Shared by both refusals, a bad word and a bad entry, so the usage line reads the same for
// either.
const char* const WATCH_SYNOPSIS = "watch ENTRY... [--rate HZ|max] [--duration S | --samples N] [--csv FILE]";
constexpr double kDefaultRateHz = 10.0;
constexpr double kMaxRateHz = 100000.0;

// What the words ask for, before an entry has been looked up: entries stay as text here, and
// CmdWatch turns them into SWatchEntry.
struct SWatchWords
{
    QStringList entries;
    double fRateHz = kDefaultRateHz;  // 0: as fast as the link allows
    // Zero here and in nSamples means the option was not given. The parser refuses a typed zero
    // for either, so the two cannot be confused.
    double fSeconds = 0;
    std::uint64_t nSamples = 0;
    QString strCsv;
};

// A positive decimal number of at most fMax (seconds, hertz).
bool ParsePositive(const QString& strText, double fMax, double& fValue)
{
    bool bOk = false;
    fValue = strText.toDouble(&bOk);
    return bOk && std::isfinite(fValue) && fValue > 0 && fValue <= fMax;
}

// Each option's branch also tests that it was not used yet. A second --rate, or --samples after
// --duration, therefore fails its own branch and falls through to the general "--" refusal. On
// false, out may be partly filled and must not be used.
bool ParseWatchWords(const QStringList& words, SWatchWords& out, QString& strWhy)
{
    bool bRate = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // value() gives an empty string past the end, so an option standing last is handled
        // without an index out of range; --rate, --duration and --csv refuse the empty text.
        const QString strValue = words.value(i + 1);
        if (w == QLatin1String("--rate") && !bRate) {
            bRate = true;
            if (strValue == QLatin1String("max")) {
                // Only the word "max" gives rate 0. A typed 0 fails ParsePositive, and 0.5 passes
                // it but fails the lower bound of 1.
                out.fRateHz = 0;
            } else if (!ParsePositive(strValue, kMaxRateHz, out.fRateHz) || out.fRateHz < 1.0) {
                strWhy = QStringLiteral("'--rate %1' is no rate: 1 to %2 samples a second, or max").arg(strValue).arg(kMaxRateHz);
                return false;
            }
            // Steps over the value, which would otherwise be read as an ENTRY on the next turn.
            ++i;
        } else if (w == QLatin1String("--duration") && out.fSeconds == 0 && out.nSamples == 0) {
            if (!ParsePositive(strValue, 1e7, out.fSeconds)) {
                strWhy = QStringLiteral("'--duration %1' is no number of seconds").arg(strValue);
                return false;
            }
            ++i;
        } else if (w == QLatin1String("--samples") && out.fSeconds == 0 && out.nSamples == 0) {
            std::uint32_t n = 0;
            if (!ParseNumber(strValue, n) || n == 0) {
                strWhy = QStringLiteral("'--samples %1' is no count of samples").arg(strValue);
                return false;
            }
            out.nSamples = n;
            ++i;
        } else if (w == QLatin1String("--csv") && out.strCsv.isEmpty()) {
            if (strValue.isEmpty()) {
                strWhy = QStringLiteral("--csv needs a file");
                return false;
            }
            out.strCsv = strValue;
            ++i;
        } else if (w.startsWith(QLatin1String("--"))) {
            strWhy = QStringLiteral("'%1' not understood (give --duration or --samples, not both)").arg(w);
            return false;
        } else {
            out.entries << w;
        }
    }
    if (out.entries.isEmpty()) {
        strWhy = QStringLiteral("give at least one ENTRY (ADDRESS:TYPE or a label)");
        return false;
    }
    return true;
}

} // namespace

// Checks run from cheapest to dearest: words, then entries, then the output file, then the
// adapter. A refusal at one stage leaves the later ones untouched.
int CmdWatch(CCliContext& ctx, const QStringList& args)
{
    SWatchWords words;
    QString strWhy;
    if (!ParseWatchWords(args, words, strWhy)) {
        ctx.Err() << "watch: " << strWhy << Qt::endl;
        return ctx.UsageError(QLatin1String(WATCH_SYNOPSIS));
    }
    SWatchJob job;
    // All entries are parsed before the CSV file is opened with Truncate, so a mistyped entry does
    // not empty an existing file.
    for (const QString& strEntry : words.entries) {
        const std::optional<SWatchEntry> entry = ParseWatchEntry(strEntry, &ctx.Labels(), &strWhy);
        if (!entry) {
            ctx.Err() << "watch: " << strWhy << Qt::endl;
            return ctx.UsageError(QLatin1String(WATCH_SYNOPSIS));
        }
        job.entries.push_back(*entry);
    }
    job.fRateHz = words.fRateHz;
    job.fMaxSeconds = words.fSeconds;
    job.nMaxSamples = words.nSamples;

    // The file opens before the drive is read: a bad name costs nothing.
    QFile csv;
    // Declared after csv so that it is destroyed first, while the file it writes to still exists.
    // Without --csv it has no device and stays unused.
    QTextStream fileOut;
    if (!words.strCsv.isEmpty()) {
        csv.setFileName(words.strCsv);
        if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            return ctx.ReportStatus(STATUS_FILE_ERROR, 0,
                                    QStringLiteral("Cannot open %1: %2").arg(words.strCsv, csv.errorString()));
        }
        fileOut.setDevice(&csv);
    }

    ConnectQuietly(ctx);
    const int nExit = RunWatchSampler(ctx, std::move(job), words.strCsv.isEmpty() ? ctx.Out() : fileOut);
    // Pushes buffered text into the file before its error state is read below; a full disk may
    // show only at this point.
    fileOut.flush();
    // A write error is reported only when the run itself ended well; otherwise the run's own exit
    // code is kept.
    if (csv.isOpen() && csv.error() != QFileDevice::NoError && nExit == CLI_EXIT_OK)
        return ctx.ReportStatus(STATUS_FILE_ERROR, 0, QStringLiteral("Cannot write %1: %2").arg(words.strCsv, csv.errorString()));
    return nExit;
}
