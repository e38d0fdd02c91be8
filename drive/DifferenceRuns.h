#pragma once
// Where two images of one address range differ, as runs of adjacent differing bytes: what
// "Compare with…", the Differences pane and `verify --all` list. The bytes are compared as a
// verify compares them (drive/MemoryVerify.h): at the access preamble's addresses the drive
// is compared with the preamble's value.

#include <QString>

#include <cstdint>
#include <vector>

struct SDifferenceRun
{
    std::uint32_t nStart = 0;
    std::vector<std::uint8_t> reference;  // what the bytes should be (the preamble's value at its addresses)
    std::vector<std::uint8_t> drive;      // what they are; as long as reference

    std::uint32_t Length() const { return static_cast<std::uint32_t>(drive.size()); }
    std::uint32_t Last() const { return nStart + Length() - 1; }
    bool operator==(const SDifferenceRun&) const = default;
};

// The runs of nCount bytes at nStart; pDrive[i] and pReference[i] belong to nStart + i.
std::vector<SDifferenceRun> DifferenceRuns(std::uint32_t nStart, const std::uint8_t* pDrive,
                                           const std::uint8_t* pReference, std::uint32_t nCount);

// Bytes a run's line shows on either side before "…".
constexpr std::size_t DIFFERENCE_LINE_BYTES = 16;

// "12 34 56", up to DIFFERENCE_LINE_BYTES of them, then " …" when there are more.
QString DifferenceBytesText(const std::vector<std::uint8_t>& bytes);
// A run as `verify --all` prints it: "0x00080010 +3 drive 12 34 56 file 00 00 00".
QString DifferenceRunLine(const SDifferenceRun& run);
