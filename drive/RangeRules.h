#pragma once
// The checks a typed range goes through, in order; the first failure's status code is the
// result (STATUS_OK when the range is good). Given a refusal to fill, a check also says which
// field is at fault and why, naming the allowed range.

#include "drive/MemoryMap.h"
#include "platform/Refusal.h"
#include "platform/StatusCodes.h"

#include <QString>

class QFile;

#include <cstdint>

enum class ERangeMode
{
    EndAddress,
    Length,
    FileLength,  // upload only: the end follows from the file's size
};

struct SRangeInput
{
    EDriveOperation op = EDriveOperation::Download;
    QString strStart;
    ERangeMode mode = ERangeMode::EndAddress;
    QString strEnd;
    QString strLength;
    std::uint64_t nFileLength = 0;  // FileLength mode; only its low 32 bits count
};

struct SRange
{
    std::uint32_t nStart = 0;
    std::uint32_t nEnd = 0;  // inclusive; start - 1 for an empty file-length range
};

// The mode and the typed end: an end address, or a length for ERangeMode::Length (nothing
// for ERangeMode::FileLength).
void SetRangeEnd(SRangeInput& input, ERangeMode mode, const QString& strText);
// The command line's END or +LEN.
void SetRangeEnd(SRangeInput& input, const QString& strEndOrLength);

// Only the start: STATUS_INVALID_START when it does not parse or lies in no allowed window.
EStatusCode CheckStart(EDriveOperation op, const QString& strStart, std::uint32_t& nStart,
                       SRefusal* pRefusal = nullptr);
// The whole range.
EStatusCode CheckRange(const SRangeInput& input, SRange& range, SRefusal* pRefusal = nullptr);
// The write bar's address: STATUS_INVALID_ADDRESS for either failure.
EStatusCode CheckWriteAddress(const QString& strAddress, std::uint32_t& nAddress, SRefusal* pRefusal = nullptr);

// The reasons' pieces, shared with the other checks: "0x8000"; the windows an operation
// allows ("0x8000–0xFFFF or 0x400000–0x43FFFF"); a field's text that is no number.
QString HexNumber(std::uint32_t n);
QString AllowedWindows(EDriveOperation op);
QString NotANumberReason(const QString& strField, const QString& strText);

// A file the user chose that would not open: "Cannot open up.bin: No such file or directory".
SRefusal FileOpenRefusal(const QFile& file);
