/*
 * Collects adapter operations as a list of steps and sends nothing itself; long reads are split
 * here, so the transfer count follows from the list alone.
 */
#include "usb/CommandSequence.h"

#include "usb/UsbController.h"

#include <algorithm>

void CCommandSequence::Write(unsigned nAddress, unsigned nValue, unsigned nWidth)
{
    m_steps.push_back(SStep{EKind::Write, nAddress, nValue, nWidth, nullptr});
}

void CCommandSequence::Command1002()
{
    m_steps.push_back(SStep{EKind::Command1002, 0, 0, 0, nullptr});
}

void CCommandSequence::Read(unsigned nAddress, unsigned char* pBuffer, unsigned nLength)
{
    // A length of 10000 becomes blocks of 4096, 4096 and 1808 bytes; zero adds no step.
    for (unsigned nOffset = 0; nOffset < nLength;) {
        const unsigned n = std::min<unsigned>(nLength - nOffset, ADAPTER_BLOCK_SIZE);
        m_steps.push_back(SStep{EKind::Read, nAddress + nOffset, 0, n, pBuffer + nOffset});
        nOffset += n;
    }
}

std::uint32_t CCommandSequence::TransferCount() const
{
    std::uint32_t n = 0;
    for (const SStep& step : m_steps)
        n += step.kind == EKind::Read ? 2 : 1;
    return n;
}
