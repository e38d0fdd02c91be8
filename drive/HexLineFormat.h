#pragma once
// The text of one 16-byte line of a hex dump: address, the bytes in two groups of eight and
// the printable characters, 79 characters in all.

#include <QString>

#include <cstddef>
#include <cstdint>

constexpr int HEX_LINE_BYTES = 16;
constexpr int HEX_LINE_LENGTH = 79;

// Where each part of a line starts, in characters: the 8-digit address, three blanks, the
// bytes' digit pairs one blank apart with "- " between the groups of eight, three blanks,
// one character per byte. A view draws and hit-tests by these columns.
constexpr int HEX_LINE_ADDRESS_DIGITS = 8;
constexpr int HEX_LINE_GROUP_BYTES = 8;
constexpr int HEX_LINE_GAP = 3;  // blanks after the address and before the text column

// The column of the first digit of byte nByte (0..15).
constexpr int HexDigitsColumn(int nByte)
{
    return HEX_LINE_ADDRESS_DIGITS + HEX_LINE_GAP + 3 * nByte + (nByte >= HEX_LINE_GROUP_BYTES ? 2 : 0);
}

constexpr int HEX_LINE_TEXT_COLUMN = HexDigitsColumn(HEX_LINE_BYTES - 1) + 2 + HEX_LINE_GAP;

// The column of byte nByte's character.
constexpr int HexTextColumn(int nByte)
{
    return HEX_LINE_TEXT_COLUMN + nByte;
}

static_assert(HexTextColumn(HEX_LINE_BYTES) == HEX_LINE_LENGTH, "the text column ends the line");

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
