#pragma once
// A label: a name the user gives an address or a range of drive memory, with an optional TYPE
// its value is read as and a comment. Widget-free: the views, the dock, the labels file and
// palomir-cli share it.

#include "platform/ValueType.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct SLabel
{
    QString strName;
    std::uint32_t nAddress = 0;
    std::uint32_t nLength = 1;  // bytes; the type's size when a type is given without a length
    std::optional<SValueType> type;
    QString strComment;         // one line, without the '#'; empty for none
    // The blank and '#' lines that stood before it in its file, as they were: written back
    // before it, so that the notes of a hand-written file outlive a save.
    QStringList notes;

    // The range's last byte (inclusive); meaningful for a checked label (nLength >= 1).
    std::uint32_t Last() const { return nAddress + (nLength - 1); }
    bool Holds(std::uint32_t n) const { return n >= nAddress && n - nAddress < nLength; }

    bool operator==(const SLabel&) const = default;
};

// A letter or '_', then letters, digits, '_' or '.' (ASCII only).
bool IsLabelName(const QString& strName);

// The length a label gets when none is written: the type's size, or 1.
std::uint32_t DefaultLabelLength(const std::optional<SValueType>& type);

// Why the label cannot be one, or an empty string when it is good: a bad name, a length of 0,
// a length shorter than its type, a comment with a line break, or a range that is not inside
// one memory window (any of the three; "0xFFF0+0x20 runs past its window's end at 0xFFFF").
// Uniqueness is the set's concern.
QString LabelProblem(const SLabel& label);

// "name" for a label's start, "name+0x23" for a byte further in (the offset in hex).
QString LabelNameWithOffset(const SLabel& label, std::uint32_t nAddress);
