#pragma once
// The sampler's wire plan: the watched entries as the fewest reads, nearby entries merged into
// one read when that costs fewer packets on the link (and so never more frames) than reading
// them apart. A read is one command and its data; a merged read carries the bytes between its
// entries too, and stays inside one memory window and one adapter block.

#include "drive/WatchEntry.h"

#include <cstdint>
#include <vector>

// What a transfer costs on the link: a full-speed bulk pipe carries packets of nPacketSize
// bytes, nPacketsPerFrame of them in each frame of nFrameNs. Queued, a sample's transfers fill
// frames back to back; so its wire time is its packets, rounded up to whole frames.
struct SLinkFrameCost
{
    std::uint32_t nPacketSize = 64;
    std::uint32_t nPacketsPerFrame = 19;
    std::uint64_t nFrameNs = 1000000;

    // Packets of one transfer of nBytes (an empty one still takes a packet).
    std::uint32_t Packets(std::uint32_t nBytes) const
    {
        return nBytes == 0 ? 1 : (nBytes + nPacketSize - 1) / nPacketSize;
    }
    // A read: its command, then its data.
    std::uint32_t ReadPackets(std::uint32_t nBytes) const;
    // A write: one command.
    std::uint32_t WritePackets() const;
    std::uint32_t Frames(std::uint32_t nPackets) const
    {
        return (nPackets + nPacketsPerFrame - 1) / nPacketsPerFrame;
    }
};

struct SWatchReadSpan
{
    std::uint32_t nAddress = 0;
    std::uint32_t nLength = 0;

    bool operator==(const SWatchReadSpan&) const = default;
};

struct SWatchPlan
{
    std::vector<SWatchReadSpan> reads;    // by address
    // For each entry, in the list's order: its read and its offset in that read.
    std::vector<std::uint32_t> readOf;
    std::vector<std::uint32_t> offsetOf;
    std::uint32_t nReadPackets = 0;       // the reads' packets, commands included
};

// The plan for entries (each passing WatchEntryProblem); the fewest packets, then the fewest
// reads.
SWatchPlan PlanWatchReads(const std::vector<SWatchEntry>& entries, const SLinkFrameCost& cost = {});

// Packets of one sample: the access preamble's two writes, nFreezeWrites, then the plan's reads.
std::uint32_t SamplePackets(const SWatchPlan& plan, std::uint32_t nFreezeWrites, const SLinkFrameCost& cost = {});
// The most samples a second the link can carry for the plan when each sample waits for the
// one before it: every sample starts in a frame of its own.
double SampleRateLimit(const SWatchPlan& plan, std::uint32_t nFreezeWrites, const SLinkFrameCost& cost = {});
