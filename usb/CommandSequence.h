#pragma once
// An ordered list of adapter operations run as one unit on the link
// (CUsbController::RunSequence): the same commands, the same bytes, in the same order as the
// single operations called one after another, under one hold of the link's lock. A read's
// buffer belongs to the caller and must outlive the run.

#include <cstdint>
#include <vector>

class CCommandSequence
{
public:
    enum class EKind
    {
        Write,        // command 1000
        Command1002,  // command 1002
        Read,         // command 1001 and its IN transfer, one block of at most 4096 bytes
    };

    // One adapter command; a read block is its command and the IN transfer that answers it.
    struct SStep
    {
        EKind kind = EKind::Write;
        std::uint32_t nAddress = 0;
        std::uint32_t nValue = 0;   // Write: the value
        std::uint32_t nWidth = 0;   // Write: the width; Read: the block's length
        unsigned char* pBuffer = nullptr;  // Read: where the block lands
    };

    // The write command, as CUsbController::WriteMemory.
    void Write(unsigned nAddress, unsigned nValue, unsigned nWidth);
    // As CUsbController::Command1002.
    void Command1002();
    // The read command and its IN transfer for each 4096-byte block, as ReadMemory.
    void Read(unsigned nAddress, unsigned char* pBuffer, unsigned nLength);

    bool IsEmpty() const { return m_steps.empty(); }
    void Clear() { m_steps.clear(); }

    const std::vector<SStep>& Steps() const { return m_steps; }
    // Bulk transfers the sequence takes on the wire (a read block counts two).
    std::uint32_t TransferCount() const;

private:
    std::vector<SStep> m_steps;
};
