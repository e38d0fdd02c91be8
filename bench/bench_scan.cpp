// The change scanner: narrowing all 262,144 candidates of a 256 KiB range (every byte) with
// one pass, against a plain loop that compares the same two 256 KiB arrays the same way in
// the same run (goal 3x), as u8 "changed" and as u32le "increased"; and what the candidates
// with a full undo history take for that range (goal: 8 MiB).

#include "BenchSupport.h"
#include "drive/ChangeScanner.h"

#include <cstring>

namespace {

constexpr std::uint32_t kBytes = 256 * 1024;
constexpr std::uint32_t kStart = 0x400000;

volatile std::uint64_t g_nSink = 0;  // keeps the plain loops from being optimised away

std::uint32_t LoadLe32(const std::uint8_t* p)
{
    std::uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return n;  // the development machines are little-endian
}

SScanStep StepOf(const char* pszWord, const SValueType& type)
{
    const std::optional<SScanStep> step = ParseScanStep(QString::fromLatin1(pszWord), type, false);
    if (!step)
        std::abort();
    return *step;
}

// Median milliseconds of one narrowing pass over every candidate: a first pass ("any") over
// before, then the step over after, only the second timed.
double ScannerMs(const SValueType& type, const SScanStep& step, const std::vector<std::uint8_t>& before,
                 const std::vector<std::uint8_t>& after, std::uint64_t& nKept)
{
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        CChangeScanner scanner({kStart, kStart + kBytes - 1, type, false});
        scanner.Apply(SScanStep{}, before);
        std::vector<std::uint8_t> bytes = after;
        const double t0 = WallSeconds();
        scanner.Apply(step, std::move(bytes));
        times.push_back((WallSeconds() - t0) * 1e3);
        nKept = scanner.CandidateCount();
    }
    return Median(times);
}

template <typename F>
double PlainMs(F f)
{
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const double t0 = WallSeconds();
        g_nSink = g_nSink + f();
        times.push_back((WallSeconds() - t0) * 1e3);
    }
    return Median(times);
}

} // namespace

int main()
{
    // Drive-like RAM: half the bytes change between the passes, some up, some down.
    std::vector<std::uint8_t> before(kBytes);
    std::vector<std::uint8_t> after(kBytes);
    std::uint32_t nSeed = 12345;
    for (std::uint32_t i = 0; i < kBytes; ++i) {
        nSeed = nSeed * 1103515245u + 12345u;
        before[i] = std::uint8_t(nSeed >> 16);
        after[i] = (nSeed >> 28) & 1 ? std::uint8_t(before[i] + (nSeed >> 8)) : before[i];
    }

    const SValueType u8 = *ParseValueType(QStringLiteral("u8"));
    std::uint64_t nKept = 0;
    const double fScanU8 = ScannerMs(u8, StepOf("changed", u8), before, after, nKept);
    const double fPlainU8 = PlainMs([&] {
        std::uint64_t n = 0;
        for (std::uint32_t i = 0; i < kBytes; ++i)
            n += before[i] != after[i];
        return n;
    });
    if (nKept != std::uint64_t(g_nSink / 31))
        std::abort();  // both counted the same survivors
    PrintRow("Scan u8", fScanU8, fPlainU8, 3.0, "ms");

    const SValueType u32 = *ParseValueType(QStringLiteral("u32le"));
    const double fScanU32 = ScannerMs(u32, StepOf("inc", u32), before, after, nKept);
    g_nSink = 0;
    const double fPlainU32 = PlainMs([&] {
        std::uint64_t n = 0;
        for (std::uint32_t i = 0; i + 4 <= kBytes; ++i)
            n += LoadLe32(after.data() + i) > LoadLe32(before.data() + i);
        return n;
    });
    if (nKept != std::uint64_t(g_nSink / 31))
        std::abort();
    PrintRow("Scan u32le", fScanU32, fPlainU32, 3.0, "ms");

    // Every candidate kept through the first pass and the eight that Undo can go back to.
    CChangeScanner scanner({kStart, kStart + kBytes - 1, u8, false});
    scanner.Apply(SScanStep{}, before);
    for (int i = 0; i < CChangeScanner::UNDO_DEPTH + 2; ++i)
        scanner.Apply(StepOf("unchanged", u8), before);
    if (scanner.CandidateCount() != kBytes)
        std::abort();
    PrintRow("Scan memory", double(scanner.MemoryBytes()) / (1024.0 * 1024.0), 8.0, 1.0, "MiB");
    return 0;
}
