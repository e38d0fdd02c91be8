#pragma once
// A write script read whole before its first write: parsed once, as a stream, into the writes
// it asks for, so that a bad line anywhere stops the run before anything reaches the drive.

#include "drive/ScriptLine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QIODevice;

// A larger script is refused unread: its writes would not fit in memory reasonably, and no
// patch of a 32 KiB and a 256 KiB RAM window needs that many lines.
constexpr std::uint64_t SCRIPT_FILE_LIMIT = 64u * 1024 * 1024;

struct SScriptPlan
{
    std::vector<SScriptWrite> writes;  // in the file's order
    // Where the progress steps go: one before the write of each index listed, in order (an
    // index of writes.size(): after the last write). A step marks a tenth of the file that
    // the lines up to that write have passed, at most one per line read.
    std::vector<std::size_t> steps;
    std::uint32_t nRefusedLine = 0;  // 1-based, with a status of 157 or 158
    QString strRefusal;              // why that line was refused
    bool bTooLarge = false;          // more than SCRIPT_FILE_LIMIT bytes, with a status of 151
};

// Blank lines (blanks and tabs only, or nothing) and lines whose first other character is '#'.
bool IsScriptLineSkipped(const QByteArray& line);

// Reads the device from where it stands to its end: a line ends at LF, CR LF counting as one
// line end. nLength: the file's size, which the progress tenths divide. Returns STATUS_OK with
// every write; the status of the first bad line with its number; or STATUS_FILE_ERROR when
// the device cannot be read or passes SCRIPT_FILE_LIMIT. plan must be empty.
EStatusCode ParseScriptFile(QIODevice& file, std::uint32_t nLength, SScriptPlan& plan);
