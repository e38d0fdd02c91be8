#pragma once
// The program's one connection to the adapter: finds it, binds its two bulk pipes and speaks
// its 24-byte command protocol. Every failure throws CUsbException; after a failed transfer
// the controller latches and refuses all further traffic.
//
// Thread safety: every operation holds m_mutex for its command block and data phase (a
// multi-block read per block, WriteMemoryBytes per window of WriteWindow() commands). Callers that need several
// operations to stay together hold Lock() around them.

#include "usb/CommandSequence.h"
#include "usb/FairMutex.h"
#include "usb/UsbException.h"
#include "usb/UsbDevice.h"
#include "usb/UsbPipe.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

constexpr std::uint32_t ADAPTER_CMD_MAGIC = 0x87654321;
constexpr std::uint32_t ADAPTER_CMD_RESET = 0;
constexpr std::uint32_t ADAPTER_CMD_EXECUTE = 1;
constexpr std::uint32_t ADAPTER_CMD_LOAD = 2;
constexpr std::uint32_t ADAPTER_CMD_FLASH_BEGIN = 3;
constexpr std::uint32_t ADAPTER_CMD_FLASH_WRITE = 4;
constexpr std::uint32_t ADAPTER_CMD_WRITE_MEMORY = 1000;
constexpr std::uint32_t ADAPTER_CMD_READ_MEMORY = 1001;
constexpr std::uint32_t ADAPTER_CMD_1002 = 1002;

constexpr std::uint32_t ADAPTER_CMD_SIZE = 24;
constexpr std::uint32_t ADAPTER_BLOCK_SIZE = 4096;     // largest single bulk transfer
constexpr std::uint32_t ADAPTER_TIMEOUT_MS = 3000;     // per transfer
constexpr std::uint32_t ADAPTER_MAX_INSTANCES = 128;
constexpr std::uint8_t ADAPTER_EP_OUT = 0x0E;
constexpr std::uint8_t ADAPTER_EP_IN = 0x8F;
constexpr std::uint32_t ADAPTER_FIRMWARE_SIZE = 0x8000;
constexpr std::uint32_t ADAPTER_EXECUTE_ADDRESS = 0x40001C00;
// Flashing: the image lands at this address; the adapter wants 8 in the first two parameters
// of the flash commands (what they mean is the adapter's own business).
constexpr std::uint32_t ADAPTER_FLASH_BASE = 0x8000;
constexpr std::uint32_t ADAPTER_FLASH_PARAM = 8;
// Commands WriteMemoryBytes queues under one hold of the lock: four full-speed frames of
// 19 packets, so a repaint waits about 4 ms for the link at most.
constexpr std::uint32_t ADAPTER_WRITE_WINDOW = 76;

std::uint16_t AdapterVendorId();
std::uint16_t AdapterProductId();

class CUsbController
{
public:
    // nQueueDepth: transfers queued at once (PALOMIR_USB_QUEUE), clamped to 1..USB_QUEUE_DEPTH_MAX.
    explicit CUsbController(std::shared_ptr<IUsbTransport> pTransport,
                            std::uint32_t nQueueDepth = USB_QUEUE_DEPTH_DEFAULT);
    ~CUsbController();
    CUsbController(const CUsbController&) = delete;
    CUsbController& operator=(const CUsbController&) = delete;

    void Open();
    void Close() noexcept;
    bool IsOpen() const;

    // Data on the OUT pipe (a data phase): 4096-byte transfers, and a transfer that moves
    // fewer bytes than asked is followed by one for the rest.
    void SendBlock(const void* pData, unsigned nLength);
    // One read of exactly nLength bytes: 0, or the accepted overflow status with the buffer
    // full. Fewer bytes is a failed transfer.
    std::uint32_t ReceiveBlock(void* pBuffer, unsigned nLength);

    void WriteMemory(unsigned nAddress, unsigned nValue, unsigned nWidth);
    void WriteMemoryBytes(unsigned nAddress, const unsigned char* pData, unsigned nCount);
    void ReadMemory(unsigned nAddress, unsigned char* pBuffer, unsigned nLength);
    void Command1002();
    // Runs the sequence's operations under one hold of the lock: the same commands, bytes and
    // order on the wire as the single operations one after another, and the same failures
    // (CUsbException, the link latched).
    void RunSequence(const CCommandSequence& sequence);
    // The same; nStepsDone: the steps (CCommandSequence::Steps) complete, also when it throws.
    void RunSequence(const CCommandSequence& sequence, std::uint32_t& nStepsDone);
    void LoadRam(unsigned nLength, const void* pData);
    void FlashFirmware(const unsigned char* pImage);

    // Composes a command in m_pCommand and sends it; the firmware dialog's reset and execute.
    void SendCommand(std::uint32_t nCode, std::uint32_t nParam1 = 0, std::uint32_t nParam2 = 0,
                     std::uint32_t nParam3 = 0, std::uint32_t nParam4 = 0);

    // Holds the link for a group of operations that must not interleave with another thread's.
    std::unique_lock<CFairRecursiveMutex> Lock() { return std::unique_lock<CFairRecursiveMutex>(m_mutex); }

    // Commands of one WriteMemoryBytes window: ADAPTER_WRITE_WINDOW when writes are queued,
    // 1 with a queue depth of 1 (one command at a time, one lock per command).
    std::uint32_t WriteWindow() const { return m_nQueueDepth > 1 ? ADAPTER_WRITE_WINDOW : 1; }
    std::uint32_t QueueDepth() const { return m_nQueueDepth; }

    bool IsLatched() const;
    std::uint32_t Instance() const;

private:
    // The command block every single command is composed in, under m_mutex.
    unsigned char* m_pCommand;
    // Latches the link and throws the failure.
    [[noreturn]] void Fail(const CUsbException& failure);
    // Why a command cannot go out on this link now.
    CUsbException Unusable() const;
    void CloseLocked() noexcept;
    // What goes out on the OUT pipe. A command block is one transfer that must move whole:
    // the adapter would read a tail sent on its own as the start of the next command. A data
    // phase goes on with its rest after a short transfer.
    enum class ESend
    {
        Command,
        Data,
    };
    // The bodies of the public operations; the caller holds m_mutex.
    void SendBlockLocked(const void* pData, unsigned nLength, ESend send);
    std::uint32_t ReceiveBlockLocked(void* pBuffer, unsigned nLength);
    void SendCommandLocked(std::uint32_t nCode, std::uint32_t nParam1 = 0, std::uint32_t nParam2 = 0,
                           std::uint32_t nParam3 = 0, std::uint32_t nParam4 = 0);

    void WriteWindowLocked(unsigned nAddress, const unsigned char* pData, unsigned nCount);

    std::shared_ptr<IUsbTransport> m_pTransport;
    mutable CFairRecursiveMutex m_mutex;

    CUsbDevice m_device;
    CUsbPipe m_pipeOut;
    CUsbPipe m_pipeIn;
    std::uint32_t m_nInstance;
    HDEVLIST m_hDevList;
    bool m_bOpen;
    bool m_bFailed;
    // Bulk transfers since the link opened, the failed one included: names it in a failure.
    std::uint32_t m_nTransfers = 0;
    const std::uint32_t m_nQueueDepth;
    // A queued window needs every command's bytes at once; allocated once like m_pCommand.
    std::unique_ptr<unsigned char[]> m_pWindowBlocks;
    std::vector<SUsbOutTransfer> m_windowTransfers;
};
