#pragma once
// One pass of the change scanner: which candidates it keeps. The first pass sees only the
// values read now (every address, equal to a value, or within two values); a later pass may
// also compare each value with the one the pass before read.

#include "platform/ValueType.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class EScanCondition
{
    Any,          // first pass only: every address
    Equal,        // = V
    NotEqual,     // ≠ V
    InRange,      // V..W, both included
    Changed,
    Unchanged,
    Increased,    // compared as the type's numbers: signed for i types
    Decreased,
    IncreasedBy,  // by N modulo the type's width: a u8 at 0xFF that became 0x01 increased by 2
    DecreasedBy,
};

struct SScanStep
{
    EScanCondition condition = EScanCondition::Any;
    // Equal, NotEqual: nValue; InRange: nValue..nHigh. Values as the type decodes them
    // (negative for a signed type's high bit).
    std::int64_t nValue = 0;
    std::int64_t nHigh = 0;
    // IncreasedBy, DecreasedBy: N as the type's bit pattern (-1 as i8 is 0xFF).
    std::uint32_t nBy = 0;

    // Whether it compares with the pass before (a first pass cannot).
    bool NeedsPrevious() const;
    bool operator==(const SScanStep&) const = default;
};

// The command line's words: "any", "=V", "!=V", "changed", "unchanged", "inc", "dec",
// "inc:N", "dec:N", "V..W", V, W and N numbers of the type. A first step may only be "any",
// "=V" or "V..W"; a later one anything but "any". Nothing, with *pWhy filled, when the word
// is none of them or its number does not fit the type.
std::optional<SScanStep> ParseScanStep(const QString& strWord, const SValueType& type, bool bFirst,
                                       QString* pWhy = nullptr);

// A value of the type as the scanner compares it: the decoded number (hex spells a signed
// type's bit pattern, as everywhere). Nothing, with *pWhy filled, for a bad number.
std::optional<std::int64_t> ParseScanValue(const QString& strText, const SValueType& type, QString* pWhy = nullptr);

// A step as the command line writes it: "inc:3", "-5..5", "=0x10" (hex for V as typed is
// lost: decimal).
QString ScanStepText(const SScanStep& step);
