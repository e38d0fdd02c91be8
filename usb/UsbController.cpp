/*
 * Drives the adapter over two bulk pipes: Open finds and claims it, and the memory, load and flash
 * operations turn into 24-byte commands, some followed by data. Public methods take m_mutex and
 * pass to the Locked bodies, which share m_pCommand and the window buffers. Transfers are counted
 * in m_nTransfers, and a failed one goes through Fail, which sets m_bFailed and throws. From then
 * on the send and receive bodies refuse to run. Neither Close nor Open clears that flag, so
 * recovery takes a new controller.
 */
#include "usb/UsbController.h"

#include "platform/Logging.h"
#include "usb/UsbException.h"
#include "usb/UsbIds.h"

#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first, whatever the byte order of the host: 0x87654321 is stored as 21 43 65 87.
void StoreWord(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace

std::uint16_t AdapterVendorId()
{
    return PALOMIR_USB_VID;
}

std::uint16_t AdapterProductId()
{
    return PALOMIR_USB_PID;
}

// The device and the pipes are built from *m_pTransport, so m_pTransport must stay declared before
// them in the class; that order also destroys them before the transport is released.
CUsbController::CUsbController(std::shared_ptr<IUsbTransport> pTransport, std::uint32_t nQueueDepth)
    : m_pCommand(new unsigned char[ADAPTER_CMD_SIZE]()),
      m_pTransport(std::move(pTransport)),
      m_device(*m_pTransport),
      m_pipeOut(*m_pTransport),
      m_pipeIn(*m_pTransport),
      m_nInstance(0),
      m_hDevList(nullptr),
      m_bOpen(false),
      m_bFailed(false),
      m_nQueueDepth(ClampUsbQueueDepth(nQueueDepth)),
      m_pWindowBlocks(new unsigned char[ADAPTER_WRITE_WINDOW * ADAPTER_CMD_SIZE]()),
      m_windowTransfers(ADAPTER_WRITE_WINDOW)
{
}

CUsbController::~CUsbController()
{
    // Waits for an operation in progress on another thread. CloseLocked does nothing unless Open
    // had finished, which is why the handles and the list are released again below.
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    CloseLocked();
    // Whatever a failed Open left behind is released here.
    m_pipeOut.CloseInstance();
    m_pipeIn.CloseInstance();
    m_device.CloseInstance();
    if (m_hDevList != nullptr) {
        m_pTransport->DestroyDeviceList(m_hDevList);
        m_hDevList = nullptr;
    }
    delete[] m_pCommand;
}

// Callers count the transfer before they come here, so the number in the exception is that of the
// failed transfer, starting at 1. A failure inside Open carries 0. The argument is const, hence
// the copy that takes the number.
void CUsbController::Fail(const CUsbException& failure)
{
    m_bFailed = true;
    CUsbException numbered = failure;
    numbered.SetTransfer(m_nTransfers);
    throw numbered;
}

// The latch is tested first: after a failed Open both conditions hold, and the caller is told
// Latched, not NotOpen. Throwing this does not itself latch, so a controller that was merely not
// open yet can still be opened.
CUsbException CUsbController::Unusable() const
{
    return CUsbException(m_bFailed ? CUsbException::EReason::Latched : CUsbException::EReason::NotOpen);
}

void CUsbController::Open()
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    if (m_bOpen)
        CloseLocked();
    m_nTransfers = 0;

    // CloseLocked has already dropped the list of a finished Open; one found here was left by an
    // Open that failed.
    if (m_hDevList != nullptr) {
        m_pTransport->DestroyDeviceList(m_hDevList);
        m_hDevList = nullptr;
    }
    m_hDevList = m_pTransport->CreateDeviceList();
    if (m_hDevList == nullptr) {
        qCDebug(lcUsb, "open: no device list");
        Fail(CUsbException::FromStatus(USB_STATUS_NO_DEVICE));
    }

    // Tries instances 0 to 127 until vendor and product id both match. m_nInstance keeps the hit,
    // because the pipes are bound by the same index and list.
    for (m_nInstance = 0;; ++m_nInstance) {
        if (m_nInstance >= ADAPTER_MAX_INSTANCES) {
            qCDebug(lcUsb, "open: no adapter %04x:%04x that could be opened", AdapterVendorId(), AdapterProductId());
            Fail(CUsbException::FromStatus(USB_STATUS_NO_DEVICE));
        }
        // An instance that cannot be opened is passed over, since another one may be the adapter.
        // A descriptor that cannot be read from an opened instance ends the search with a failure
        // instead.
        if (m_device.OpenInstance(m_nInstance, m_hDevList) != USB_STATUS_SUCCESS) {
            m_device.CloseInstance();
            continue;
        }
        std::uint8_t descriptor[USB_DEVICE_DESCRIPTOR_SIZE] = {};
        if (const USBSTATUS status = m_device.QueryDeviceDescriptor(descriptor); status != USB_STATUS_SUCCESS)
            Fail(CUsbException::FromStatus(status));
        const std::uint16_t vid = DescriptorWord(descriptor, USB_DESCRIPTOR_VENDOR_OFFSET);
        const std::uint16_t pid = DescriptorWord(descriptor, USB_DESCRIPTOR_PRODUCT_OFFSET);
        if (vid == AdapterVendorId() && pid == AdapterProductId())
            break;
        m_device.CloseInstance();
    }

    // The interface is claimed before the device is reset: anyone who can open the device
    // node may reset it, so a reset first would pull the adapter from under another program
    // that holds it (an upload, a flash half written). Refused as busy, the open fails and
    // nothing is reset. The claim survives the reset.
    if (const USBSTATUS status = m_device.Configure(0, 0, 0, ADAPTER_BLOCK_SIZE); status != USB_STATUS_SUCCESS) {
        qCDebug(lcUsb, "open: configuring instance %u failed, status %08x", m_nInstance, status);
        Fail(CUsbException::FromStatus(status));
    }
    m_device.RequestReset();
    // The IN pipe is tried only after the OUT pipe is bound, so bindStatus holds the first error.
    USBSTATUS bindStatus = m_pipeOut.BindEndpoint(m_nInstance, ADAPTER_EP_OUT, m_hDevList);
    if (bindStatus == USB_STATUS_SUCCESS)
        bindStatus = m_pipeIn.BindEndpoint(m_nInstance, ADAPTER_EP_IN, m_hDevList);
    if (bindStatus != USB_STATUS_SUCCESS) {
        qCDebug(lcUsb, "open: binding the pipes of instance %u failed", m_nInstance);
        Fail(CUsbException::FromStatus(bindStatus));
    }
    // Set last: SendBlockLocked and ReceiveBlockLocked refuse traffic until then, so no command
    // can go out on a half-opened link.
    m_bOpen = true;
    qCDebug(lcUsb, "open: adapter at instance %u", m_nInstance);
}

void CUsbController::Close() noexcept
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    CloseLocked();
}

// The caller holds m_mutex. A second call finds m_bOpen false and returns. The statuses of the
// steps are not looked at, so one that fails does not keep the later ones from running.
void CUsbController::CloseLocked() noexcept
{
    if (!m_bOpen)
        return;
    m_pipeOut.UnbindEndpoint();
    m_pipeIn.UnbindEndpoint();
    // The pipes' own handles go too, so that a new controller can claim the device while
    // this object is still referenced by a worker.
    m_pipeOut.CloseInstance();
    m_pipeIn.CloseInstance();
    m_device.Unconfigure();
    m_device.CloseInstance();
    if (m_hDevList != nullptr) {
        m_pTransport->DestroyDeviceList(m_hDevList);
        m_hDevList = nullptr;
    }
    m_bOpen = false;
    qCDebug(lcUsb, "closed");
}

// Stays true after a failed transfer, until the link is closed; whether commands can still go out
// also depends on IsLatched. Like the other getters it waits for the mutex, so it can block behind
// a running transfer.
bool CUsbController::IsOpen() const
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    return m_bOpen;
}

bool CUsbController::IsLatched() const
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    return m_bFailed;
}

// Names the adapter only after a successful Open. It is 0 before the first one and 128 after a
// search that found nothing.
std::uint32_t CUsbController::Instance() const
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    return m_nInstance;
}

void CUsbController::SendBlock(const void* pData, unsigned nLength)
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    SendBlockLocked(pData, nLength, ESend::Data);
}

// Splits the data into transfers of at most 4096 bytes: 10000 bytes go out as 4096, 4096 and 1808.
// A length of 0 sends nothing but still throws on an unusable link. A command is 24 bytes and so
// fits in one transfer.
void CUsbController::SendBlockLocked(const void* pData, unsigned nLength, ESend send)
{
    if (!m_bOpen || m_bFailed)
        throw Unusable();
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    unsigned nOffset = 0;
    while (nOffset < nLength) {
        const std::uint32_t nChunk = std::min<std::uint32_t>(nLength - nOffset, ADAPTER_BLOCK_SIZE);
        std::uint32_t nMoved = nChunk;
        ++m_nTransfers;
        if (const USBSTATUS status = m_pipeOut.BulkWrite(pBytes + nOffset, nMoved, ADAPTER_TIMEOUT_MS); status != USB_STATUS_SUCCESS)
            Fail(CUsbException::FromStatus(status));
        // A "successful" transfer that moved nothing would loop for ever; more than asked
        // is impossible. Both mean the link cannot be trusted, and so does a command block
        // cut short: its tail must not go out as a command of its own.
        if (nMoved == 0 || nMoved > nChunk || (send == ESend::Command && nMoved != nChunk))
            Fail(CUsbException(CUsbException::EReason::BadLength));
        // Advances by what was moved, not by what was asked. If 4000 of 4096 bytes went out, the
        // next data transfer starts at offset 4000.
        nOffset += nMoved;
    }
}

std::uint32_t CUsbController::ReceiveBlock(void* pBuffer, unsigned nLength)
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    return ReceiveBlockLocked(pBuffer, nLength);
}

// One transfer, not a loop, so nLength is the whole request. An overflow status is let through
// here and handed back to the caller, provided the buffer was filled.
std::uint32_t CUsbController::ReceiveBlockLocked(void* pBuffer, unsigned nLength)
{
    if (!m_bOpen || m_bFailed)
        throw Unusable();
    std::uint32_t nMoved = nLength;
    ++m_nTransfers;
    const USBSTATUS status = m_pipeIn.BulkRead(pBuffer, nMoved, ADAPTER_TIMEOUT_MS);
    if (status != USB_STATUS_SUCCESS && status != USB_STATUS_OVERFLOW)
        Fail(CUsbException::FromStatus(status));
    // A read that comes back short leaves bytes in the buffer that the adapter never sent;
    // whatever the status, they must not pass for drive memory.
    if (nMoved < nLength)
        Fail(CUsbException(CUsbException::EReason::BadLength));
    return status;
}

void CUsbController::SendCommand(std::uint32_t nCode, std::uint32_t nParam1, std::uint32_t nParam2,
                                 std::uint32_t nParam3, std::uint32_t nParam4)
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    SendCommandLocked(nCode, nParam1, nParam2, nParam3, nParam4);
}

// The command is composed in the shared m_pCommand, so m_mutex must be held from the first store
// until the transfer returns, or two threads would mix their words.
void CUsbController::SendCommandLocked(std::uint32_t nCode, std::uint32_t nParam1, std::uint32_t nParam2,
                                       std::uint32_t nParam3, std::uint32_t nParam4)
{
    // All six words are stored, so every parameter a command does not use goes out as 0.
    StoreWord(m_pCommand + 0, ADAPTER_CMD_MAGIC);
    StoreWord(m_pCommand + 4, nCode);
    StoreWord(m_pCommand + 8, nParam1);
    StoreWord(m_pCommand + 12, nParam2);
    StoreWord(m_pCommand + 16, nParam3);
    StoreWord(m_pCommand + 20, nParam4);
    SendBlockLocked(m_pCommand, ADAPTER_CMD_SIZE, ESend::Command);
}

// nWidth travels as the third parameter. Writing 0x12 to address A with width 1 sends the words
// magic, 1000, A, 0x12, 1, 0.
void CUsbController::WriteMemory(unsigned nAddress, unsigned nValue, unsigned nWidth)
{
    SendCommand(ADAPTER_CMD_WRITE_MEMORY, nAddress, nValue, nWidth);
}

// Sends one single-byte write command per byte. With a window of 76, 200 bytes go out as 76, 76
// and 48 commands. A count of 0 returns without looking at the state of the link.
void CUsbController::WriteMemoryBytes(unsigned nAddress, const unsigned char* pData, unsigned nCount)
{
    const unsigned nWindow = WriteWindow();
    for (unsigned nOffset = 0; nOffset < nCount;) {
        const unsigned n = std::min(nWindow, nCount - nOffset);
        // Taken anew for each window, so another thread can use the link in between. The mutex is
        // recursive: a caller that holds Lock() keeps all windows together.
        std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
        if (nWindow == 1)
            SendCommandLocked(ADAPTER_CMD_WRITE_MEMORY, nAddress + nOffset, pData[nOffset], 1);
        else
            WriteWindowLocked(nAddress + nOffset, pData + nOffset, n);
        nOffset += n;
    }
}

// The caller holds m_mutex and passes at most ADAPTER_WRITE_WINDOW bytes; the blocks and the
// transfer array have no room for more.
void CUsbController::WriteWindowLocked(unsigned nAddress, const unsigned char* pData, unsigned nCount)
{
    if (!m_bOpen || m_bFailed)
        throw Unusable();
    for (unsigned i = 0; i < nCount; ++i) {
        // Every command has its own 24 bytes, because several are queued at once and a shared
        // block would be overwritten while still waiting. Block 75, the last, starts at byte 1800
        // of 1824.
        unsigned char* pBlock = m_pWindowBlocks.get() + std::size_t(i) * ADAPTER_CMD_SIZE;
        StoreWord(pBlock + 0, ADAPTER_CMD_MAGIC);
        StoreWord(pBlock + 4, ADAPTER_CMD_WRITE_MEMORY);
        StoreWord(pBlock + 8, nAddress + i);
        StoreWord(pBlock + 12, pData[i]);
        StoreWord(pBlock + 16, 1);
        StoreWord(pBlock + 20, 0);
        m_windowTransfers[i] = SUsbOutTransfer{pBlock, ADAPTER_CMD_SIZE, 0, USB_STATUS_SUCCESS};
    }
    std::uint32_t nCompleted = 0;
    const USBSTATUS status = m_pipeOut.BulkWriteQueued(m_windowTransfers.data(), nCount, m_nQueueDepth,
                                                       ADAPTER_TIMEOUT_MS, nCompleted);
    // Completed commands are counted first and the failed one is added below: if 10 of 76
    // completed on a fresh link, the failure names transfer 11.
    m_nTransfers += nCompleted;
    // A short command cannot be finished later: the commands queued behind it may have gone
    // out already, so it fails the link like any failed transfer.
    if (status != USB_STATUS_SUCCESS || nCompleted != nCount) {
        qCDebug(lcUsb, "queued write failed after %u of %u commands, status %08x", nCompleted, nCount, status);
        ++m_nTransfers;  // the one that failed
        // A success status with too few completed commands means one was cut short, which has no
        // status of its own and is reported as BadLength.
        Fail(status != USB_STATUS_SUCCESS ? CUsbException::FromStatus(status)
                                          : CUsbException(CUsbException::EReason::BadLength));
    }
}

// Reads in blocks of at most 4096 bytes, each a command followed by its answer: 5000 bytes take
// 4096 and then 904. If a later block throws, the earlier ones are already in pBuffer.
void CUsbController::ReadMemory(unsigned nAddress, unsigned char* pBuffer, unsigned nLength)
{
    unsigned nOffset = 0;
    while (nOffset < nLength) {
        const unsigned n = std::min<unsigned>(nLength - nOffset, ADAPTER_BLOCK_SIZE);
        // Covers command and answer together. Without it another thread could send a command or
        // read the IN pipe between the two and take the wrong answer.
        std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
        SendCommandLocked(ADAPTER_CMD_READ_MEMORY, nAddress + nOffset, n);
        ReceiveBlockLocked(pBuffer + nOffset, n);
        nOffset += n;
    }
}

void CUsbController::RunSequence(const CCommandSequence& sequence)
{
    std::uint32_t nStepsDone = 0;
    RunSequence(sequence, nStepsDone);
}

// nStepsDone is a reference so that it survives an exception: if the third step throws, the caller
// finds 2.
void CUsbController::RunSequence(const CCommandSequence& sequence, std::uint32_t& nStepsDone)
{
    nStepsDone = 0;
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    for (const CCommandSequence::SStep& step : sequence.Steps()) {
        switch (step.kind) {
        case CCommandSequence::EKind::Write:
            SendCommandLocked(ADAPTER_CMD_WRITE_MEMORY, step.nAddress, step.nValue, step.nWidth);
            break;
        case CCommandSequence::EKind::Command1002:
            SendCommandLocked(ADAPTER_CMD_1002);
            break;
        case CCommandSequence::EKind::Read:
            SendCommandLocked(ADAPTER_CMD_READ_MEMORY, step.nAddress, step.nWidth);
            // The buffer belongs to whoever built the sequence; it must hold nWidth bytes and stay
            // alive until the run returns.
            ReceiveBlockLocked(step.pBuffer, step.nWidth);
            break;
        }
        ++nStepsDone;
    }
}

void CUsbController::Command1002()
{
    SendCommand(ADAPTER_CMD_1002);
}

void CUsbController::LoadRam(unsigned nLength, const void* pData)
{
    // Command and data stay under one hold, so no other command can land where the adapter was
    // told to expect nLength bytes of data.
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    SendCommandLocked(ADAPTER_CMD_LOAD, nLength);
    SendBlockLocked(pData, nLength, ESend::Data);
}

// pImage must hold the full ADAPTER_FIRMWARE_SIZE bytes. The lock is held for the whole image, so
// other threads wait until it is done. A failure partway throws and leaves the remaining lower
// blocks unsent.
void CUsbController::FlashFirmware(const unsigned char* pImage)
{
    std::lock_guard<CFairRecursiveMutex> lock(m_mutex);
    SendCommandLocked(ADAPTER_CMD_FLASH_BEGIN, ADAPTER_FLASH_PARAM, ADAPTER_FLASH_PARAM);
    // Highest block first.
    constexpr std::uint32_t nLastBlock = ADAPTER_FLASH_BASE + ADAPTER_FIRMWARE_SIZE - ADAPTER_BLOCK_SIZE;
    // Eight blocks, from 0xF000 (image offset 0x7000) down to 0x8000 (offset 0). The next step
    // gives 0x7000 and ends the loop; the unsigned address cannot wrap, since the base is larger
    // than a block.
    for (std::uint32_t nAddress = nLastBlock; nAddress >= ADAPTER_FLASH_BASE; nAddress -= ADAPTER_BLOCK_SIZE) {
        // Each block is first loaded into the adapter, then the write command names its flash
        // address and size. The write must follow its own load, as it carries no data itself.
        SendCommandLocked(ADAPTER_CMD_LOAD, ADAPTER_BLOCK_SIZE);
        SendBlockLocked(pImage + (nAddress - ADAPTER_FLASH_BASE), ADAPTER_BLOCK_SIZE, ESend::Data);
        SendCommandLocked(ADAPTER_CMD_FLASH_WRITE, ADAPTER_FLASH_PARAM, ADAPTER_FLASH_PARAM, nAddress, ADAPTER_BLOCK_SIZE);
    }
}
