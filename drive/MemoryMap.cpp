/*
 * Finds the fixed memory window that holds an address, both bounds included, if the operation may
 * use it.
 */
#include "drive/MemoryMap.h"

namespace {

bool Contains(const SMemoryWindow& w, std::uint32_t a)
{
    return a >= w.nFirst && a <= w.nLast;
}

} // namespace

const SMemoryWindow* FindWindow(std::uint32_t nAddress, EDriveOperation op)
{
    if (Contains(WINDOW_RAM_INTERNAL, nAddress))
        return &WINDOW_RAM_INTERNAL;
    if (Contains(WINDOW_RAM_EXTERNAL, nAddress))
        return &WINDOW_RAM_EXTERNAL;
    // Only a download finds the ROM window; other operations get null there.
    if (op == EDriveOperation::Download && Contains(WINDOW_ROM, nAddress))
        return &WINDOW_ROM;
    return nullptr;
}
