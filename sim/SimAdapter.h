#pragma once
// The simulated adapter and the drive behind it: three memory windows (zeros elsewhere), the
// adapter's 32 KiB flash and its RAM load buffer, and the eight commands as the adapter
// firmware carries them out. Thread-safe; fed by the simulated bus one transfer at a time.

#include "usb/UsbStatus.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CSimLiveDrive;

struct SSimCommand
{
    std::uint32_t nCode = 0;
    std::uint32_t nParam[4] = {};
};

class CSimAdapter
{
public:
    CSimAdapter();

    // Drive memory. Writes outside the RAM windows are ignored, as on the drive.
    std::uint8_t DriveByte(std::uint32_t nAddress) const;
    std::vector<std::uint8_t> DriveBytes(std::uint32_t nAddress, std::uint32_t nCount) const;
    void SetDriveBytes(std::uint32_t nAddress, const std::vector<std::uint8_t>& bytes);  // ROM too

    std::vector<std::uint8_t> Flash() const;
    std::vector<std::uint8_t> RamLoad() const;  // bytes of the last command 2

    // Memory files rom.bin, ram-internal.bin, ram-external.bin, adapter-flash.bin, each
    // optional. A file that cannot be read, whose size is not its memory's, or that is a
    // symbolic link, is refused: that memory keeps its built-in contents and the file is
    // never written. Returns one message per refused file, naming it. The folder itself may
    // be a link.
    QStringList LoadFromFolder(const QString& strDir);
    // Replaces each memory file atomically (a temporary file in the folder renamed over it),
    // except rom.bin (the drive cannot write its ROM) and the files refused on loading. A
    // name that has become a link or anything but a regular file is not saved. False on any
    // file not saved, with one message each in problems, naming it.
    bool SaveToFolder(const QString& strDir, QStringList& problems) const;

    // One OUT transfer on the adapter's OUT endpoint: a command block or part of a data phase.
    void HandleOut(const std::uint8_t* pData, std::uint32_t nLength);
    // One IN transfer on the adapter's IN endpoint: at most nLength bytes of the pending read answer.
    // Returns the bytes delivered; false when nothing is pending (the host would time out).
    bool HandleIn(std::uint8_t* pBuffer, std::uint32_t nLength, std::uint32_t& nDelivered);
    std::uint32_t PendingIn() const;

    // What the adapter received, for tests: the last LOG_LIMIT entries of each, so that a
    // long session on the simulator does not grow without bound.
    static constexpr std::size_t LOG_LIMIT = 1 << 16;
    std::vector<SSimCommand> Commands() const;
    std::vector<std::uint32_t> OutTransferSizes() const;
    void ClearLog();
    std::uint32_t MalformedBlocks() const;

    static std::uint8_t InitialRomByte(std::uint32_t nAddress);

    // A drive that changes some of its RAM by itself, brought up to date at every read.
    void SetLiveDrive(std::shared_ptr<CSimLiveDrive> pLive);

private:
    void ExecuteLocked(const SSimCommand& cmd);
    std::uint8_t* DriveCellLocked(std::uint32_t nAddress);
    const std::uint8_t* DriveCellLocked(std::uint32_t nAddress) const;
    // The memory of rom.bin, ram-internal.bin, ram-external.bin, adapter-flash.bin by index.
    const std::vector<std::uint8_t>& FileMemoryLocked(std::size_t nFile) const;
    std::vector<std::uint8_t>& FileMemoryLocked(std::size_t nFile);

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_rom;
    std::vector<std::uint8_t> m_ramInt;
    std::vector<std::uint8_t> m_ramExt;
    std::vector<std::uint8_t> m_flash;
    std::vector<std::uint8_t> m_ramLoad;
    std::uint32_t m_nLoadExpected = 0;  // bytes of a data phase still to come
    std::vector<std::uint8_t> m_pendingIn;
    std::size_t m_nPendingOffset = 0;
    std::array<bool, 4> m_bRefused = {};  // per memory file: refused on loading, never saved
    std::deque<SSimCommand> m_commands;
    std::deque<std::uint32_t> m_outSizes;
    std::uint32_t m_nMalformed = 0;
    std::shared_ptr<CSimLiveDrive> m_pLive;
};
