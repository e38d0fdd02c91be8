#pragma once
// A TYPE as written everywhere in Palomir (find, labels, the values at the caret): u8, i8,
// u16, i16, u32, i32 in the drive's byte order (high byte first, as 16-bit writes land), with
// "le" appended for little-endian (u16le, i32le). A value of a type is a number in the one
// number syntax, with a leading '-' allowed for the signed types.

#include <QString>

#include <cstdint>
#include <optional>

struct SValueType
{
    int nBytes = 1;        // 1, 2 or 4
    bool bSigned = false;
    bool bLittle = false;  // false: high byte first, the drive's order

    bool operator==(const SValueType&) const = default;
};

// "u16le" gives {2, false, true}; anything else (case matters, "u8le" has no order) nothing.
std::optional<SValueType> ParseValueType(const QString& strText);
// The text ParseValueType reads back: "u16le".
QString ValueTypeName(const SValueType& type);

// The value's bytes in the type's order into pOut (type.nBytes of them). False, with *pWhy
// filled, when strValue is no number or does not fit the type ("300 does not fit u8 (0 to 255)").
bool EncodeValue(const SValueType& type, const QString& strValue, std::uint8_t* pOut, QString* pWhy = nullptr);
// The value that type.nBytes bytes at pBytes hold, sign-extended for a signed type.
std::int64_t DecodeValue(const SValueType& type, const std::uint8_t* pBytes);
