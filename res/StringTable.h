#pragma once

#include <cstdint>
#include <span>

struct SStringResource
{
    std::uint32_t nId;
    const char* pszText;
};

std::span<const SStringResource> StringTable();

// Texts that code looks up by name (status codes have their own enum).
enum EStringId : std::uint32_t
{
    IDS_FIRMWARE_REPLACE = 170,  // %1 the file, %2 its size in bytes
    IDS_FIRMWARE_EMPTY = 171,    // %1 the file
};
