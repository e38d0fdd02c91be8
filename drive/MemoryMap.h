#pragma once
// The drive controller's memory: three fixed windows, and which operation may use which.

#include <cstdint>

struct SMemoryWindow
{
    std::uint32_t nFirst;
    std::uint32_t nLast;  // inclusive
};

constexpr SMemoryWindow WINDOW_RAM_INTERNAL{0x8000, 0xFFFF};
constexpr SMemoryWindow WINDOW_ROM{0x80000, 0x9FFFF};
constexpr SMemoryWindow WINDOW_RAM_EXTERNAL{0x400000, 0x43FFFF};

enum class EDriveOperation
{
    Download,  // all three windows
    Upload,    // RAM windows only
    WriteBar,  // RAM windows only
    Script,    // RAM windows only
};

// The window holding nAddress that the operation allows, or null.
const SMemoryWindow* FindWindow(std::uint32_t nAddress, EDriveOperation op);

// The access preamble's two writes go here, each the value 0x41, this order.
constexpr std::uint32_t PREAMBLE_ADDRESS_1 = 0x82BE;
constexpr std::uint32_t PREAMBLE_ADDRESS_2 = 0x82B6;
constexpr std::uint32_t PREAMBLE_VALUE = 0x41;
