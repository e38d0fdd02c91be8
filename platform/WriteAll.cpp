/*
 * Steps through the buffer by the amount each write call took, until nothing remains.
 */
#include "platform/WriteAll.h"

#include <cerrno>
#include <cstdint>

#include <unistd.h>

bool WriteAll(int fd, const void* pData, std::size_t nCount)
{
    const auto* pBytes = static_cast<const std::uint8_t*>(pData);
    // A write that returns 0 need not set errno, so a value left by an earlier call is cleared
    // first.
    errno = 0;
    while (nCount > 0) {
        const ssize_t n = ::write(fd, pBytes, nCount);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pBytes += n;
        nCount -= static_cast<std::size_t>(n);
    }
    return true;
}
