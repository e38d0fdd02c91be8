#pragma once
// The heap record a transfer dialog hands to its download or upload worker. The worker
// copies it and frees it, and the path, at once.

#include "platform/Messages.h"

#include <QString>

#include <cstdint>

struct TransferParams
{
    HWND hMainWnd = 0;             // progress, status codes, disconnection
    HWND hDialog = 0;              // the finished message
    QString* pFileName = nullptr;  // heap copy of the chosen path
    std::uint32_t nStart = 0;      // first drive address
    std::uint32_t nEnd = 0;        // last drive address, inclusive
};
