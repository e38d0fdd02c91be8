/*
 * Groups watched entries into link reads by dynamic programming over the entries sorted by
 * address, and prices a sample in packets and frames. PlanWatchReads gives the reads and, for each
 * entry, which read holds it and at what offset; SamplePackets and SampleRateLimit build on that
 * plan's packet total. Costs come from the SLinkFrameCost passed in, so a plan and its rate limit
 * belong together only when both got the same one.
 */
#include "drive/WatchPlan.h"

#include "drive/MemoryMap.h"
#include "usb/UsbController.h"

#include <algorithm>
#include <limits>
#include <numeric>

std::uint32_t SLinkFrameCost::ReadPackets(std::uint32_t nBytes) const
{
    return Packets(ADAPTER_CMD_SIZE) + Packets(nBytes);
}

std::uint32_t SLinkFrameCost::WritePackets() const
{
    return Packets(ADAPTER_CMD_SIZE);
}

SWatchPlan PlanWatchReads(const std::vector<SWatchEntry>& entries, const SLinkFrameCost& cost)
{
    SWatchPlan plan;
    const std::size_t nCount = entries.size();
    plan.readOf.resize(nCount);
    plan.offsetOf.resize(nCount);
    if (nCount == 0)
        return plan;

    std::vector<std::size_t> order(nCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].nAddress < entries[b].nAddress; });

    // best[i]: the cheapest reads of the first i entries by address (packets, then reads);
    // from[i]: where the last of those reads starts. Reads only ever take a run of entries in
    // address order, so this finds the cheapest of all plans.
    struct SBest
    {
        std::uint64_t nPackets = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t nReads = 0;
        std::size_t nFrom = 0;
    };
    std::vector<SBest> best(nCount + 1);
    // No entries cost nothing. The other slots start at the maximum, so the first candidate, entry
    // i - 1 read alone, is taken whatever it costs.
    best[0].nPackets = 0;
    for (std::size_t i = 1; i <= nCount; ++i) {
        std::uint32_t nLast = 0;
        for (std::size_t j = i; j-- > 0;) {
            const SWatchEntry& first = entries[order[j]];
            // A wide entry at a low address can end beyond a narrower one that starts after it, so
            // the end is a running maximum.
            nLast = std::max(nLast, entries[order[j]].Last());
            // A lone entry skips the limits, so each i gets a plan. The span only grows as j
            // falls: once it exceeds a block, no earlier start can fit.
            if (j + 1 < i) {
                // A merged read stays in one window and one adapter block.
                const SMemoryWindow* pWindow = FindWindow(first.nAddress, EDriveOperation::Download);
                if (pWindow == nullptr || nLast > pWindow->nLast || nLast - first.nAddress >= ADAPTER_BLOCK_SIZE)
                    break;
            }
            // With 64-byte packets, two 2-byte entries 10 bytes apart merge into 12 bytes: one
            // command and one data packet instead of two of each.
            const std::uint64_t nPackets = best[j].nPackets + cost.ReadPackets(nLast - first.nAddress + 1);
            const std::uint64_t nReads = best[j].nReads + 1;
            if (nPackets < best[i].nPackets || (nPackets == best[i].nPackets && nReads < best[i].nReads))
                best[i] = SBest{nPackets, nReads, j};
        }
    }

    std::vector<std::pair<std::size_t, std::size_t>> groups;  // [from, to) in address order
    // The walk runs from the last read back to the first, hence the reverse below.
    for (std::size_t i = nCount; i > 0; i = best[i].nFrom)
        groups.emplace_back(best[i].nFrom, i);
    std::reverse(groups.begin(), groups.end());
    for (const auto& [nFrom, nTo] : groups) {
        SWatchReadSpan read{entries[order[nFrom]].nAddress, 0};
        std::uint32_t nLast = 0;
        for (std::size_t k = nFrom; k < nTo; ++k) {
            const std::size_t e = order[k];
            nLast = std::max(nLast, entries[e].Last());
            plan.readOf[e] = std::uint32_t(plan.reads.size());
            plan.offsetOf[e] = entries[e].nAddress - read.nAddress;
        }
        read.nLength = nLast - read.nAddress + 1;
        plan.nReadPackets += cost.ReadPackets(read.nLength);
        plan.reads.push_back(read);
    }
    return plan;
}

std::uint32_t SamplePackets(const SWatchPlan& plan, std::uint32_t nFreezeWrites, const SLinkFrameCost& cost)
{
    return (2 + nFreezeWrites) * cost.WritePackets() + plan.nReadPackets;
}

double SampleRateLimit(const SWatchPlan& plan, std::uint32_t nFreezeWrites, const SLinkFrameCost& cost)
{
    // 20 packets at 19 a frame take two frames, so with 1 ms frames the limit is 500 samples a
    // second.
    const std::uint32_t nFrames = std::max<std::uint32_t>(1, cost.Frames(SamplePackets(plan, nFreezeWrites, cost)));
    return 1e9 / (double(nFrames) * double(cost.nFrameNs));
}
