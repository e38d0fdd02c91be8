// palomir-soak [--relaxed-rss] MINUTES [SEED]: the main window, its views, dialogs and workers
// against the simulated adapter for that long, with a seeded random mix of operations. Each
// broken rule is printed with the seed and the step; the last line sums the run up. Exit 0
// only without a violation and without growth of memory, descriptors or threads.
// --relaxed-rss (for sanitizer builds, whose allocator keeps freed memory in quarantine)
// leaves memory growth out of the exit code; it is still printed.

#include "soak/SoakInvariants.h"
#include "soak/SoakResources.h"
#include "soak/SoakRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr long long kRssLimitKiB = 2048;
constexpr int kStepLimitMs = 10000;

int Usage()
{
    std::fprintf(stderr, "usage: palomir-soak [--relaxed-rss] MINUTES [SEED]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    bool bRelaxedRss = false;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--relaxed-rss") == 0)
            bRelaxedRss = true;
        else
            args.push_back(argv[i]);
    }
    if (args.empty() || args.size() > 2)
        return Usage();
    char* pEnd = nullptr;
    const double fMinutes = std::strtod(args[0], &pEnd);
    if (*pEnd != '\0' || !(fMinutes > 0))
        return Usage();
    const std::uint32_t nSeed = args.size() > 1 ? std::uint32_t(std::strtoul(args[1], nullptr, 0))
                                                : std::uint32_t(std::time(nullptr));

    // Offscreen unless told otherwise; settings of its own; the simulated drive must not run
    // by itself, or memory would change behind the shadow copy.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* pszName : {"PALOMIR_SIM_LIVE", "PALOMIR_SIM_FAULTS", "PALOMIR_SIM_LINK", "PALOMIR_TRACE"})
        qunsetenv(pszName);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    std::printf("soak: seed %u, %.1f minutes\n", nSeed, fMinutes);
    std::fflush(stdout);

    CSoakReport report(nSeed);
    CSoakWatchdog watchdog(report, kStepLimitMs);
    CSoakRunner runner(nSeed, report);
    if (!runner.Start()) {
        std::printf("soak: the main window did not start\n");
        return 1;
    }

    // The baseline is taken after a warm-up of a minute, or of a third of a shorter run, when
    // the caches of fonts, glyphs and the simulator's bounded logs have filled.
    const qint64 nTotalMs = qint64(fMinutes * 60000);
    const qint64 nWarmUpMs = std::min<qint64>(60000, nTotalMs / 3);
    QElapsedTimer clock;
    clock.start();
    SSoakResources base;
    bool bBase = false;
    int nStep = 0;
    qint64 nSlowestMs = 0;
    int nSlowestStep = 0;
    while (clock.elapsed() < nTotalMs) {
        const qint64 nBefore = clock.elapsed();
        runner.RunStep(++nStep);
        if (clock.elapsed() - nBefore > nSlowestMs) {
            nSlowestMs = clock.elapsed() - nBefore;
            nSlowestStep = nStep;
        }
        if (!bBase && clock.elapsed() >= nWarmUpMs) {
            runner.Settle();
            base = MeasureResources();
            bBase = true;
        }
        if (nStep % 5000 == 0) {
            const SSoakResources now = MeasureResources();
            std::printf("soak: %d steps, %lld s, RSS %lld KiB, heap %lld KiB\n", nStep, clock.elapsed() / 1000,
                        now.nRssKiB, now.nHeapKiB);
            std::fflush(stdout);
        }
    }
    runner.Settle();
    const SSoakResources end = MeasureResources();
    const long long nRss = end.nRssKiB - base.nRssKiB;
    const int nFds = end.nFds - base.nFds;
    const int nThreads = end.nThreads - base.nThreads;
    const int nViolations = report.Violations();
    runner.PrintCounts();
    std::printf("soak: slowest step %d took %lld ms\n", nSlowestStep, nSlowestMs);
    // Live heap apart from resident memory: growth in one is kept data, in the other alone
    // the allocator's free pages.
    std::printf("soak: live heap %+lld KiB\n", end.nHeapKiB - base.nHeapKiB);
    std::printf("soak: %d operations, %u faults, %d violations, RSS %+lld KiB, fds %+d, threads %+d\n",
                runner.Operations(), runner.FaultsStruck(), nViolations, nRss, nFds, nThreads);
    std::fflush(stdout);
    runner.Finish();
    const bool bPassed = nViolations == 0 && (bRelaxedRss || nRss <= kRssLimitKiB) && nFds <= 0 && nThreads <= 0;
    return bPassed ? 0 : 1;
}
