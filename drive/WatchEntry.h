#pragma once
// One entry of the watch list: an address (or a label's) read as a TYPE and shown in hex or
// decimal. Typed as "ADDRESS:TYPE" ("0x8100:u32le"), a label's name ("tick_count", its own
// type) or "NAME:TYPE" (a label read as another type). Widget-free: the dock, the sampler and
// palomir-cli share it.

#include "drive/DriveWrite.h"
#include "platform/Refusal.h"
#include "platform/StatusCodes.h"
#include "platform/ValueType.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CLabelSet;

struct SWatchEntry
{
    QString strText;        // as the user typed it (the CLI's column header)
    QString strLabel;       // the label it came from; empty for an address
    std::uint32_t nAddress = 0;
    SValueType type;
    bool bHex = false;      // shown in hex rather than decimal

    std::uint32_t Last() const { return nAddress + std::uint32_t(type.nBytes - 1); }
    // The label's name, or "0x00008100:u32le".
    QString Name() const;
    // The value as shown: "0x0000002A" (the type's width) or "42", "-3".
    QString FormatValue(std::int64_t nValue) const;

    bool operator==(const SWatchEntry&) const = default;
};

// strText as an entry, label names looked up in pLabels (may be null). Nothing, with *pWhy
// ("'0x8100:u33' is no entry: ..."), when it is no address or label, has no type, or does
// not lie inside one memory window.
std::optional<SWatchEntry> ParseWatchEntry(const QString& strText, const CLabelSet* pLabels, QString* pWhy = nullptr);

// Why nothing can be read at the entry, or empty: all its bytes in one of the three windows.
QString WatchEntryProblem(const SWatchEntry& entry);

// A value typed for the entry as the write bar checks a write: STATUS_INVALID_ADDRESS (157)
// when the entry is not wholly in one RAM window, STATUS_INVALID_DATA (158) when strValue is
// no number of its type. Gives the writes that put the value's bytes in place: 16-bit writes
// (high byte first, as they land) and an 8-bit one for an odd byte.
EStatusCode CheckWatchWrite(const SWatchEntry& entry, const QString& strValue, std::vector<SDriveWrite>& writes,
                            SRefusal* pRefusal = nullptr);
