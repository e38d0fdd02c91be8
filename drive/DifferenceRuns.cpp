/*
 * Turns two images of one range into runs of adjacent differing bytes, and a run into a line of
 * text. DifferenceRuns joins the single differences VisitDifferences reports; DifferenceRunLine
 * formats a run, using DifferenceBytesText for both sides.
 */
#include "drive/DifferenceRuns.h"

#include "drive/MemoryVerify.h"

#include <algorithm>

std::vector<SDifferenceRun> DifferenceRuns(std::uint32_t nStart, const std::uint8_t* pDrive,
                                           const std::uint8_t* pReference, std::uint32_t nCount)
{
    std::vector<SDifferenceRun> runs;
    VisitDifferences(nStart, pDrive, pReference, nCount, [&runs](const SVerifyDifference& d) {
        // Visited in address order: a byte right after the last run's end extends it.
        if (runs.empty() || runs.back().nStart + runs.back().Length() != d.nAddress)
            runs.push_back(SDifferenceRun{d.nAddress, {}, {}});
        // Both vectors grow together, as Length() counts only the drive bytes: a run of 3 bytes at
        // 0x10 takes a difference at 0x13, while one at 0x14 starts a new run.
        runs.back().reference.push_back(d.nFile);
        runs.back().drive.push_back(d.nDrive);
    });
    return runs;
}

QString DifferenceBytesText(const std::vector<std::uint8_t>& bytes)
{
    QString strText;
    const std::size_t nShown = std::min(bytes.size(), DIFFERENCE_LINE_BYTES);
    for (std::size_t i = 0; i < nShown; ++i) {
        if (i > 0)
            strText += QLatin1Char(' ');
        strText += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    if (bytes.size() > nShown)
        strText += QStringLiteral(" \u2026");
    return strText;
}

QString DifferenceRunLine(const SDifferenceRun& run)
{
    // The address is upper-cased separately so that the 0x prefix stays lower case.
    return QStringLiteral("0x%1 +%2 drive %3 file %4")
        .arg(QStringLiteral("%1").arg(run.nStart, 8, 16, QLatin1Char('0')).toUpper())
        .arg(run.Length())
        .arg(DifferenceBytesText(run.drive), DifferenceBytesText(run.reference));
}
