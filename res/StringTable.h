#pragma once

#include <cstdint>
#include <span>

struct SStringResource
{
    std::uint32_t nId;
    const char* pszText;
};

std::span<const SStringResource> StringTable();
