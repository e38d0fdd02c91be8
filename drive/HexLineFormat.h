#pragma once
// The text of one 16-byte line of a hex dump: address, the bytes in two groups of eight and
// the printable characters, 79 characters in all.

#include <QString>

#include <cstddef>
#include <cstdint>

constexpr int HEX_LINE_BYTES = 16;
constexpr int HEX_LINE_LENGTH = 79;

// "AAAAAAAA   HH HH HH HH HH HH HH HH - HH HH HH HH HH HH HH HH   cccccccccccccccc"; bytes
// outside 0x20..0x7E show as '.' in the text column.
QString FormatLine(std::uint32_t nAddress, const std::uint8_t bytes[HEX_LINE_BYTES]);
// The same for a line of which only the first nRead bytes came from the drive: the others show
// as "??" and a blank, so a byte that was never read cannot pass for a value.
QString FormatLine(std::uint32_t nAddress, const std::uint8_t bytes[HEX_LINE_BYTES], int nRead);
// The column captions in the columns of a line: each byte's number over its two digits and
// its character, blanks over the address and the group separator.
QString FormatHeaderLine();
// Bytes as copied text: "12 34 AB", or, when they run over more than one line of the dump,
// one line of the dump each with its address ("00400010: 12 34 ..."), joined by '\n'.
QString FormatCopyText(std::uint32_t nAddress, const std::uint8_t* pBytes, std::size_t nCount);
