/*
 * Compares the simulated drive's memory with a copy taken at an earlier moment, and gives
 * violations the step they belong to. CSoakShadow keeps the copy in three windows: Take()
 * refreshes it, while the checks fetch the drive's present bytes and leave the copy alone, so
 * several checks can run against one old state. In the checks, a preamble address may hold the
 * preamble's value instead of the byte otherwise required.
 */
#include "soak/SoakInvariants.h"

#include "sim/SimAdapter.h"

#include <QFile>

#include <cstdio>

bool IsPreambleAddress(std::uint32_t nAddress)
{
    return nAddress == SOAK_PREAMBLE_A || nAddress == SOAK_PREAMBLE_B;
}

QString Hex(std::uint32_t nValue)
{
    return QStringLiteral("0x") + QString::number(nValue, 16);
}

void CSoakReport::BeginStep(int nStep, const char* pszOp)
{
    // The label goes first: a watchdog that sees the new step number then also finds its label.
    // Only the pointer is kept, so the text must outlive the step.
    m_pszOp = pszOp;
    m_nStep = nStep;
}

void CSoakReport::Violation(const QString& strWhat)
{
    ++m_nViolations;
    std::printf("soak: violation (seed %u, step %d, %s): %s\n", m_nSeed, Step(), Op(), qPrintable(strWhat));
    std::fflush(stdout);
}

CSoakShadow::CSoakShadow(std::shared_ptr<CSimAdapter> pAdapter) : m_pAdapter(std::move(pAdapter))
{
    m_windows = {{0x8000, {}}, {0x80000, {}}, {0x400000, {}}};
    m_windows[0].bytes.resize(0x8000);
    m_windows[1].bytes.resize(0x20000);
    m_windows[2].bytes.resize(0x40000);
    Take();
}

void CSoakShadow::Take()
{
    for (SWindow& w : m_windows)
        w.bytes = m_pAdapter->DriveBytes(w.nBase, std::uint32_t(w.bytes.size()));
}

std::uint8_t CSoakShadow::Old(std::uint32_t nAddress) const
{
    for (const SWindow& w : m_windows) {
        if (nAddress >= w.nBase && nAddress - w.nBase < w.bytes.size())
            return w.bytes[nAddress - w.nBase];
    }
    // Addresses outside the three windows are not copied; HoldsPrefixOf() takes their old byte to
    // be 0.
    return 0;
}

std::vector<std::uint8_t> CSoakShadow::Now(std::uint32_t nAddress, std::uint32_t nCount) const
{
    return m_pAdapter->DriveBytes(nAddress, nCount);
}

void CSoakShadow::CheckOutside(CSoakReport& report, const std::vector<SSoakRange>& allowed) const
{
    // Counted over all windows, so one call adds at most four violations however many bytes
    // differ.
    int nReported = 0;
    for (const SWindow& w : m_windows) {
        const std::vector<std::uint8_t> now = Now(w.nBase, std::uint32_t(w.bytes.size()));
        for (std::uint32_t i = 0; i < now.size(); ++i) {
            if (now[i] == w.bytes[i])
                continue;
            const std::uint32_t a = w.nBase + i;
            if (IsPreambleAddress(a) && now[i] == SOAK_PREAMBLE_VALUE)
                continue;
            bool bAllowed = false;
            // Subtracting avoids an overflow of start plus count: {0x8100, 4} allows 0x8100 to
            // 0x8103, and a count of 0 allows nothing.
            for (const SSoakRange& r : allowed)
                bAllowed = bAllowed || (a >= r.nStart && a - r.nStart < r.nCount);
            if (bAllowed)
                continue;
            // The first few are enough to find the step again.
            if (++nReported <= 4)
                report.Violation(QStringLiteral("byte %1 outside the operation changed from %2 to %3")
                                     .arg(Hex(a), Hex(w.bytes[i]), Hex(now[i])));
        }
    }
}

bool CSoakShadow::Holds(std::uint32_t nAddress, const std::vector<std::uint8_t>& expected) const
{
    const std::vector<std::uint8_t> now = Now(nAddress, std::uint32_t(expected.size()));
    for (std::uint32_t i = 0; i < now.size(); ++i) {
        if (now[i] != expected[i] && !(IsPreambleAddress(nAddress + i) && now[i] == SOAK_PREAMBLE_VALUE))
            return false;
    }
    return true;
}

bool CSoakShadow::HoldsPrefixOf(std::uint32_t nAddress, const std::vector<std::uint8_t>& expected) const
{
    // The longest prefix that can be new; every byte after it must still be old. A byte equal
    // in both fits either side, so the longest prefix is the one to try.
    const std::vector<std::uint8_t> now = Now(nAddress, std::uint32_t(expected.size()));
    auto fits = [&](std::uint32_t i, std::uint8_t v) {
        return now[i] == v || (IsPreambleAddress(nAddress + i) && now[i] == SOAK_PREAMBLE_VALUE);
    };
    // With old 10 20 30 and expected 11 20 33, a drive holding 11 20 30 gives k = 2 and passes, as
    // the last byte is still old; 11 20 31 fails.
    std::uint32_t k = 0;
    while (k < now.size() && fits(k, expected[k]))
        ++k;
    for (std::uint32_t i = k; i < now.size(); ++i) {
        if (!fits(i, Old(nAddress + i)))
            return false;
    }
    return true;
}

std::vector<std::uint8_t> ReadWholeFile(const QString& strPath, bool& bExists)
{
    QFile file(strPath);
    // Asked before opening, so a file that exists but cannot be read gives true and an empty
    // vector.
    bExists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
