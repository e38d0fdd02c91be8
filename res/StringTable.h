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
    IDS_APP_TITLE = 130,         // the main window's caption, as the frame's resource id
    IDS_FIRMWARE_REPLACE = 170,  // %1 the file, %2 its size in bytes
    IDS_FIRMWARE_EMPTY = 171,    // %1 the file
    AFX_IDS_IDLEMESSAGE = 57345, // the status bar's "Ready"
};
