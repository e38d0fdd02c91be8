#pragma once
// The adapter takes a 16-bit value with its two bytes exchanged.

#include <cstdint>

// The low 16 bits of n with their two bytes exchanged; the upper bits are dropped.
constexpr std::uint32_t ExchangeBytes16(std::uint32_t n)
{
    return ((n & 0xFFu) << 8) | ((n >> 8) & 0xFFu);
}
