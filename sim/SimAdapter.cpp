/*
 * Models the adapter and its drive in plain byte vectors that can be loaded from and saved to a
 * folder. HandleOut takes each incoming transfer either as data for an announced load or as a
 * command block, which it logs and executes. A read command leaves its answer in m_pendingIn, from
 * where HandleIn delivers it piece by piece; a load fills m_ramLoad, which a later flash write
 * copies into m_flash. One mutex guards all of this state. The methods ending in Locked expect the
 * caller to hold it and must not call the locking ones, since std::mutex is not recursive.
 */
#include "sim/SimAdapter.h"

#include "platform/WriteAll.h"
#include "sim/SimLiveDrive.h"
#include "usb/UsbController.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The windows are 0x8000 to 0xFFFF, 0x80000 to 0x9FFFF and 0x400000 to 0x43FFFF. The flash has the
// same numbers as the internal RAM but is a separate memory, reached only by the flash write
// command and not through DriveCellLocked.
constexpr std::uint32_t kRamIntBase = 0x8000, kRamIntSize = 0x8000;
constexpr std::uint32_t kRomBase = 0x80000, kRomSize = 0x20000;
constexpr std::uint32_t kRamExtBase = 0x400000, kRamExtSize = 0x40000;
constexpr std::uint32_t kFlashBase = 0x8000, kFlashSize = 0x8000;

// Reads four bytes, low byte first: 78 56 34 12 gives 0x12345678. Each byte is widened before its
// shift, because a shift by 24 in a signed int could reach the sign bit. The caller makes sure
// four bytes are there.
std::uint32_t Word(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A row pairs a file with the memory at the same index. bSaved is false for a memory that is
// loaded but not written back.
struct SMemoryFile
{
    const char* pszName;
    const char* pszWhat;
    bool bSaved;
};

// In the order of CSimAdapter::FileMemoryLocked.
constexpr SMemoryFile s_files[] = {
    {"rom.bin", "ROM window", false},
    {"ram-internal.bin", "internal RAM window", true},
    {"ram-external.bin", "external RAM window", true},
    {"adapter-flash.bin", "adapter flash", true},
};

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Takes the error number as an argument, so a caller can keep it across later calls that may
// change errno.
QString ErrnoText(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

// Reads a whole memory file into target, or says why it is refused. Links are refused, not
// followed: the folder's files are the simulator's own, and a link would let the save on exit
// write wherever it points. Only regular files are opened (a FIFO would block the open), and
// the size is checked before anything is read.
bool LoadFile(const QString& path, const char* pszWhat, std::vector<std::uint8_t>& target, QString& strProblem)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(encoded.constData(), &st) != 0) {
        // A missing file counts as success: the memory keeps its present contents and is not
        // marked refused, so a later save may create the file.
        if (errno == ENOENT)
            return true;
        strProblem = QStringLiteral("%1 cannot be read (%2)").arg(Shown(path), ErrnoText(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        strProblem = QStringLiteral("%1 is a symbolic link").arg(Shown(path));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        strProblem = QStringLiteral("%1 is not a regular file").arg(Shown(path));
        return false;
    }
    const qint64 nExpected = static_cast<qint64>(target.size());
    // Size must match exactly, since a shorter or longer file could not be mapped onto the window
    // without padding or cutting it.
    if (st.st_size != nExpected) {
        strProblem = QStringLiteral("%1 has %2 bytes, but the %3 holds %4")
                         .arg(Shown(path), QString::number(st.st_size), QLatin1String(pszWhat), QString::number(nExpected));
        return false;
    }
    // The name may have been swapped since the look: O_NOFOLLOW and a second look at what
    // was opened.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW, open reports a link as the last part of the path by ELOOP.
        strProblem = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(Shown(path))
                                    : QStringLiteral("%1 cannot be read (%2)").arg(Shown(path), ErrnoText(errno));
        return false;
    }
    // One byte more than expected, to notice a file that grew after the size check. For a window
    // of 0x8000 bytes, a longer file yields 0x8001 bytes and fails the comparison below.
    std::vector<std::uint8_t> data(target.size() + 1);
    std::size_t nRead = 0;
    int nError = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        nError = errno != 0 ? errno : EINVAL;
    } else {
        // A read may return less than asked, so this goes on until end of file, a full buffer or
        // an error. An interrupted read is repeated.
        while (nRead < data.size()) {
            const ssize_t n = ::read(fd, data.data() + nRead, data.size() - nRead);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                nError = errno;
            if (n <= 0)
                break;
            nRead += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (nError != 0 || nRead != target.size()) {
        const QString strWhy = nError != 0 ? ErrnoText(nError) : QStringLiteral("its size changed while it was read");
        strProblem = QStringLiteral("%1 cannot be read (%2)").arg(Shown(path), strWhy);
        return false;
    }
    // Copied only after every check has passed, so a refused file leaves the memory untouched.
    std::memcpy(target.data(), data.data(), target.size());
    return true;
}

// Replaces the memory file pszName in the folder dirFd by a new one: a temporary file created
// new in that folder, then renamed over the name. A name that is (or became) a link or
// anything but a regular file is left alone, so nothing outside the folder is ever written.
// Returns false with the reason in strProblem.
bool SaveFile(int dirFd, const QString& strDir, const char* pszName, const std::vector<std::uint8_t>& source,
              QString& strProblem)
{
    const QString strShown = Shown(QDir(strDir).filePath(QLatin1String(pszName)));
    struct stat before = {};
    const bool bExists = ::fstatat(dirFd, pszName, &before, AT_SYMLINK_NOFOLLOW) == 0;
    // Reports through strProblem whether the name must be left alone. It tests that string for
    // text, so strProblem has to be empty on entry to SaveFile.
    auto refuseKind = [&](const struct stat& st) {
        if (S_ISLNK(st.st_mode))
            strProblem = QStringLiteral("%1 is a symbolic link; the simulated memory was not saved there").arg(strShown);
        else if (!S_ISREG(st.st_mode))
            strProblem = QStringLiteral("%1 is not a regular file; the simulated memory was not saved there").arg(strShown);
        return !strProblem.isEmpty();
    };
    if (bExists && refuseKind(before))
        return false;

    QByteArray tempName;
    int fd = -1;
    // O_EXCL makes the open fail on an existing name instead of reusing it. Only that clash leads
    // to another random name, at most 100 times; other errors end the loop at once. A random
    // number of 71 is "1z" in base 36, giving ".rom.bin.1z.tmp" for rom.bin.
    for (int nTry = 0; fd < 0 && nTry < 100; ++nTry) {
        tempName = QByteArray(".") + pszName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::openat(dirFd, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        strProblem = QStringLiteral("%1 cannot be saved (%2)").arg(strShown, ErrnoText(errno));
        return false;
    }
    // The new file keeps the old one's permissions.
    int nError = 0;
    // The mask drops the file type bits from st_mode. Without an old file, the mode is 0666 less
    // the process's umask.
    if (bExists && ::fchmod(fd, before.st_mode & 07777) != 0)
        nError = errno;
    if (nError == 0 && !WriteAll(fd, source.data(), source.size()))
        nError = errno != 0 ? errno : EIO;
    // The data is flushed before the rename, so that a crash does not leave the final name on a
    // file with missing contents.
    if (nError == 0 && ::fsync(fd) != 0)
        nError = errno;
    // Closing can still report a write error. An earlier error is kept, as it is the cause.
    if (::close(fd) != 0 && nError == 0)
        nError = errno;
    if (nError != 0) {
        strProblem = QStringLiteral("%1 cannot be saved (%2)").arg(strShown, ErrnoText(nError));
        ::unlinkat(dirFd, tempName.constData(), 0);
        return false;
    }
    // The name may have become a link while the program ran: look again, just before the
    // rename (which replaces a name, and never writes through it).
    struct stat now = {};
    // The order matters: the kind is checked first and the rename runs only if that check did not
    // refuse. A name that does not exist goes straight to the rename.
    if ((::fstatat(dirFd, pszName, &now, AT_SYMLINK_NOFOLLOW) == 0 && refuseKind(now))
        || ::renameat(dirFd, tempName.constData(), dirFd, pszName) != 0) {
        // An empty text means the rename failed; otherwise refuseKind has already given the
        // reason. Either way the temporary file is removed.
        if (strProblem.isEmpty())
            strProblem = QStringLiteral("%1 cannot be saved (%2)").arg(strShown, ErrnoText(errno));
        ::unlinkat(dirFd, tempName.constData(), 0);
        return false;
    }
    return true;
}

} // namespace

// The a >> 8 term keeps pages of 256 bytes from being identical, since a * 7 alone repeats its low
// byte every 256 addresses. 0x80001 gives 7, while 0x80101 gives 7 + 1 = 8.
std::uint8_t CSimAdapter::InitialRomByte(std::uint32_t a)
{
    return static_cast<std::uint8_t>((a * 7 + (a >> 8)) & 0xFF);
}

// RAM starts as zeros and the flash as 0xFF. The ROM pattern is computed from the drive address,
// not the index, so a caller can check a byte with InitialRomByte directly.
CSimAdapter::CSimAdapter()
    : m_rom(kRomSize), m_ramInt(kRamIntSize, 0), m_ramExt(kRamExtSize, 0), m_flash(kFlashSize, 0xFF)
{
    for (std::uint32_t i = 0; i < kRomSize; ++i)
        m_rom[i] = InitialRomByte(kRomBase + i);
}

// Maps a drive address to its byte, or to null outside the three windows. Comparing a - base with
// the size after a >= base avoids both underflow and an overflowing end address. The vectors keep
// their size after construction, so the pointer stays valid, but it may be used only under the
// lock.
const std::uint8_t* CSimAdapter::DriveCellLocked(std::uint32_t a) const
{
    if (a >= kRamIntBase && a - kRamIntBase < kRamIntSize)
        return &m_ramInt[a - kRamIntBase];
    if (a >= kRomBase && a - kRomBase < kRomSize)
        return &m_rom[a - kRomBase];
    if (a >= kRamExtBase && a - kRamExtBase < kRamExtSize)
        return &m_ramExt[a - kRamExtBase];
    return nullptr;
}

std::uint8_t* CSimAdapter::DriveCellLocked(std::uint32_t a)
{
    return const_cast<std::uint8_t*>(static_cast<const CSimAdapter*>(this)->DriveCellLocked(a));
}

std::uint8_t CSimAdapter::DriveByte(std::uint32_t a) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint8_t* p = DriveCellLocked(a);
    return p ? *p : 0;
}

// Each address is looked up by itself, so a range may cross a window's edge: four bytes from
// 0xFFFE are two of RAM and two zeros.
std::vector<std::uint8_t> CSimAdapter::DriveBytes(std::uint32_t a, std::uint32_t n) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint8_t> out(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (const std::uint8_t* p = DriveCellLocked(a + i))
            out[i] = *p;
    }
    return out;
}

// Unlike the write command, this also changes the ROM. Bytes that fall outside the windows are
// skipped without notice.
void CSimAdapter::SetDriveBytes(std::uint32_t a, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (std::uint8_t* p = DriveCellLocked(a + static_cast<std::uint32_t>(i)))
            *p = bytes[i];
    }
}

std::vector<std::uint8_t> CSimAdapter::Flash() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash;
}

// During a data phase this returns just the part that has arrived so far.
std::vector<std::uint8_t> CSimAdapter::RamLoad() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ramLoad;
}

// The indexes must follow the order of s_files, or a file would be loaded into or saved from
// another memory.
const std::vector<std::uint8_t>& CSimAdapter::FileMemoryLocked(std::size_t nFile) const
{
    switch (nFile) {
    case 0: return m_rom;
    case 1: return m_ramInt;
    case 2: return m_ramExt;
    default: return m_flash;
    }
}

std::vector<std::uint8_t>& CSimAdapter::FileMemoryLocked(std::size_t nFile)
{
    return const_cast<std::vector<std::uint8_t>&>(static_cast<const CSimAdapter*>(this)->FileMemoryLocked(nFile));
}

// One refused file does not stop the others. The refusal marks are set anew on every call, and
// SaveToFolder relies on them to leave a refused file alone.
QStringList CSimAdapter::LoadFromFolder(const QString& strDir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QDir dir(strDir);
    QStringList problems;
    for (std::size_t i = 0; i < std::size(s_files); ++i) {
        QString strProblem;
        m_bRefused[i] = !LoadFile(dir.filePath(QLatin1String(s_files[i].pszName)), s_files[i].pszWhat,
                                  FileMemoryLocked(i), strProblem);
        if (m_bRefused[i])
            problems << strProblem;
    }
    return problems;
}

// A failed file does not end the save; the rest are still tried. Messages are appended to
// problems, so earlier entries stay.
bool CSimAdapter::SaveToFolder(const QString& strDir, QStringList& problems) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!QDir().mkpath(strDir)) {
        problems << QStringLiteral("the simulator folder %1 cannot be made").arg(Shown(strDir));
        return false;
    }
    // The folder itself may be a link (the user named it); it is opened once, so every file
    // of this save lands in the same folder.
    const int dirFd = ::open(QFile::encodeName(strDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        problems << QStringLiteral("the simulator folder %1 cannot be opened (%2)").arg(Shown(strDir), ErrnoText(errno));
        return false;
    }
    bool bOk = true;
    for (std::size_t i = 0; i < std::size(s_files); ++i) {
        // A skipped file is no failure: the result stays true and no message is added.
        if (!s_files[i].bSaved || m_bRefused[i])
            continue;
        QString strProblem;
        if (!SaveFile(dirFd, strDir, s_files[i].pszName, FileMemoryLocked(i), strProblem)) {
            problems << strProblem;
            bOk = false;
        }
    }
    ::close(dirFd);
    return bOk;
}

void CSimAdapter::HandleOut(const std::uint8_t* pData, std::uint32_t nLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outSizes.push_back(nLength);
    if (m_outSizes.size() > LOG_LIMIT)
        m_outSizes.pop_front();
    // An open data phase comes before any parsing, so data that looks like a command is still
    // data. With 100 bytes expected, two transfers of 64 give 64 and then 36; the last 28 are
    // dropped, not read as a command.
    if (m_nLoadExpected > 0) {
        const std::uint32_t n = std::min(nLength, m_nLoadExpected);
        m_ramLoad.insert(m_ramLoad.end(), pData, pData + n);
        m_nLoadExpected -= n;
        return;
    }
    // The size is tested first, so Word is not called on a transfer of the wrong length. The code
    // follows at offset 4 and the four parameters at 8, 12, 16 and 20.
    if (nLength != ADAPTER_CMD_SIZE || Word(pData) != ADAPTER_CMD_MAGIC) {
        ++m_nMalformed;  // the firmware drops what it cannot parse
        return;
    }
    SSimCommand cmd;
    cmd.nCode = Word(pData + 4);
    for (int i = 0; i < 4; ++i)
        cmd.nParam[i] = Word(pData + 8 + 4 * i);
    // Logged before it is executed, so codes without any modelled effect appear in the log too.
    m_commands.push_back(cmd);
    if (m_commands.size() > LOG_LIMIT)
        m_commands.pop_front();
    ExecuteLocked(cmd);
}

void CSimAdapter::ExecuteLocked(const SSimCommand& cmd)
{
    switch (cmd.nCode) {
    case ADAPTER_CMD_LOAD:  // a data phase of param 1 bytes follows
        // A new load discards the previous block. With a length of 0 no data phase opens, and the
        // next transfer is parsed as a command.
        m_ramLoad.clear();
        m_nLoadExpected = cmd.nParam[0];
        break;
    case ADAPTER_CMD_FLASH_WRITE: {  // the loaded block goes to the flash at param 3
        const std::uint32_t nAddress = cmd.nParam[2];
        // Copies the smaller of the loaded size and param 4. Every byte is checked alone: from
        // 0x7FFF the first is dropped and the second lands in m_flash[0].
        for (std::size_t i = 0; i < m_ramLoad.size() && i < cmd.nParam[3]; ++i) {
            const std::uint32_t a = nAddress + static_cast<std::uint32_t>(i);
            if (a >= kFlashBase && a - kFlashBase < kFlashSize)
                m_flash[a - kFlashBase] = m_ramLoad[i];
        }
        break;
    }
    case ADAPTER_CMD_WRITE_MEMORY: {
        // A 16-bit value goes to memory low byte first.
        const std::uint32_t nAddress = cmd.nParam[0];
        // Every width other than 2 writes one byte. With width 2, 0x1234 at 0x8000 puts 0x34 there
        // and 0x12 at 0x8001.
        const std::uint32_t nWidth = cmd.nParam[2] == 2 ? 2 : 1;
        for (std::uint32_t i = 0; i < nWidth; ++i) {
            const std::uint32_t a = nAddress + i;
            // DriveCellLocked also finds ROM cells, so RAM is tested here to keep the ROM
            // unchanged. The test also guarantees that the pointer is not null.
            const bool bRam = (a >= kRamIntBase && a - kRamIntBase < kRamIntSize)
                || (a >= kRamExtBase && a - kRamExtBase < kRamExtSize);
            if (bRam)
                *DriveCellLocked(a) = static_cast<std::uint8_t>(cmd.nParam[1] >> (8 * i));
        }
        break;
    }
    case ADAPTER_CMD_READ_MEMORY: {
        const std::uint32_t n = std::min<std::uint32_t>(cmd.nParam[1], 4096);
        // Advanced before the copy, so the answer shows the new values. The mutex is held, so
        // Advance must not call this adapter's locking methods.
        if (m_pLive)
            m_pLive->Advance(m_ramInt.data(), m_ramInt.size());
        // A new read replaces what was left of the last answer. The offset must be reset with it,
        // as the remaining count is size minus offset.
        m_pendingIn.assign(n, 0);
        m_nPendingOffset = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (const std::uint8_t* p = DriveCellLocked(cmd.nParam[0] + i))
                m_pendingIn[i] = *p;
        }
        break;
    }
    default:  // 0 reset, 1 execute, 3 flash begin, 1002: nothing to model beyond the log
        break;
    }
}

// An answer may be fetched in parts: 4096 bytes read 512 at a time take eight calls, and the ninth
// returns false with 0 delivered.
bool CSimAdapter::HandleIn(std::uint8_t* pBuffer, std::uint32_t nLength, std::uint32_t& nDelivered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t nAvailable = m_pendingIn.size() - m_nPendingOffset;
    if (nAvailable == 0) {
        nDelivered = 0;
        return false;
    }
    nDelivered = static_cast<std::uint32_t>(std::min<std::size_t>(nLength, nAvailable));
    std::memcpy(pBuffer, m_pendingIn.data() + m_nPendingOffset, nDelivered);
    m_nPendingOffset += nDelivered;
    return true;
}

std::uint32_t CSimAdapter::PendingIn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::uint32_t>(m_pendingIn.size() - m_nPendingOffset);
}

// A null pointer turns the self-changing RAM off; reads then return the memory as it stands.
void CSimAdapter::SetLiveDrive(std::shared_ptr<CSimLiveDrive> pLive)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLive = std::move(pLive);
}

std::vector<SSimCommand> CSimAdapter::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

std::vector<std::uint32_t> CSimAdapter::OutTransferSizes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_outSizes.begin(), m_outSizes.end()};
}

// Clears the records only. Memories, an open data phase and an unread answer stay, so this can be
// called between transfers.
void CSimAdapter::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
    m_outSizes.clear();
    m_nMalformed = 0;
}

std::uint32_t CSimAdapter::MalformedBlocks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nMalformed;
}
