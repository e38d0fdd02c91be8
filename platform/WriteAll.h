#pragma once
// Writes a whole buffer to a file descriptor, going on after short writes and interruptions.

#include <cstddef>

// False when a write failed or moved nothing (a full disk); errno then tells why, or is 0
// when the system gave no reason.
bool WriteAll(int fd, const void* pData, std::size_t nCount);
