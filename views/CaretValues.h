#pragma once
// The numbers that start at the caret's byte: unsigned and signed, 8, 16 and 32 bits, little-
// and big-endian, as a small fixed-pitch table.

#include <QString>

#include <cstdint>

// pBytes holds the nAvailable bytes known from the caret's address on (0 to 4 count); a width
// that needs more shows a dash. strLabel, when given, names the label the caret is in
// ("tick_count+0x2") on the line under the address.
QString FormatCaretValues(std::uint32_t nAddress, const std::uint8_t* pBytes, int nAvailable,
                          const QString& strLabel = QString());
