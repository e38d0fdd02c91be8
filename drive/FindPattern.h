#pragma once
// What a search looks for, as the user writes it (hex bytes with wildcards, text, a value of
// a TYPE), turned into the bytes and the mask the matcher compares.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class EFindKind
{
    Hex,    // "12 ?? A? 34" or "123F46": "??" any byte, "?" one nibble
    Text,   // ASCII, or UTF-16LE when bUtf16
    Value,  // strText is the value, strType its TYPE ("u16le")
};

struct SFindQuery
{
    EFindKind kind = EFindKind::Hex;
    QString strText;
    bool bUtf16 = false;  // Text only
    QString strType;      // Value only
};

// A byte matches where (byte & mask[i]) == bytes[i]: mask 0xFF an exact byte, 0xF0 or 0x0F
// one nibble known, 0x00 any byte. The bytes are already masked; both have the same size.
struct SFindPattern
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> mask;

    std::size_t Size() const { return bytes.size(); }
    bool operator==(const SFindPattern&) const = default;
};

// False, with *pWhy quoting the part that is wrong ("'A?G' is not a hex byte", "empty
// pattern", "'300' does not fit u8 (0 to 255)"), when the query gives no pattern; a pattern
// parsed is never empty.
bool ParseFindQuery(const SFindQuery& query, SFindPattern& pattern, QString* pWhy = nullptr);

// "3F 46 4D": n bytes at p as the result lines show them.
QString PatternHex(const std::uint8_t* p, std::size_t n);
