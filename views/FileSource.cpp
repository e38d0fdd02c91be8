/*
 * Reads a file into memory and makes a byte source of it at a given address. Load() takes at most
 * as many bytes as the range holds and accepts a shorter file. LoadDump() is stricter: it checks
 * the start address, calls Load() with room for one byte more, and refuses a file that is empty or
 * too long for the region. Both return null on failure and put the reason in pstrError when it is
 * given.
 */
#include "views/FileSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

std::shared_ptr<CFileSource> CFileSource::Load(const QString& strFileName, std::uint32_t nBaseAddress,
                                               std::uint32_t nEndAddress, QString* pstrError)
{
    const auto fail = [pstrError](const QFile& file) {
        if (pstrError != nullptr)
            *pstrError = file.errorString();
        return nullptr;
    };
    QFile file(strFileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file);
    // Never more than the range: a device or a growing file must not make the read endless.
    const std::uint32_t nMax = nEndAddress > nBaseAddress ? nEndAddress - nBaseAddress : 0;
    std::vector<std::uint8_t> bytes;
    // The size only saves reallocations; the loop below finds the real end. It can be 0 for a
    // device that still has bytes to give.
    if (file.size() > 0)
        bytes.reserve(static_cast<std::size_t>(std::min<qint64>(file.size(), nMax)));
    char chunk[4096];
    while (bytes.size() < nMax) {
        // The last chunk is cut to what is left of the range: for nMax 5000 the reads ask for 4096
        // and then 904 bytes.
        const qint64 nWant = std::min<qint64>(qint64(sizeof(chunk)), qint64(nMax - bytes.size()));
        const qint64 nRead = file.read(chunk, nWant);
        // An error in the middle drops what was read so far, so no partly read file is passed off
        // as a whole one.
        if (nRead < 0)
            return fail(file);
        // The end of the file before the end of the range is no error; the source then holds fewer
        // bytes than its range has addresses.
        if (nRead == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + nRead);
    }
    return std::shared_ptr<CFileSource>(new CFileSource(strFileName, nBaseAddress, nEndAddress, std::move(bytes)));
}

CFileSource::CFileSource(QString strFileName, std::uint32_t nBaseAddress, std::uint32_t nEndAddress,
                         std::vector<std::uint8_t> bytes)
    : CSnapshotSource(nBaseAddress, nEndAddress, std::move(bytes)), m_strFileName(std::move(strFileName))
{
}

std::shared_ptr<CFileSource> CFileSource::LoadDump(const QString& strFileName, std::uint32_t nStart,
                                                   std::uint32_t nRegionBase, std::uint32_t nRegionEnd,
                                                   QString* pstrError)
{
    const auto refuse = [pstrError](const QString& strWhy) {
        if (pstrError != nullptr)
            *pstrError = strWhy;
        return nullptr;
    };
    const auto hex = [](std::uint64_t n) { return QString::asprintf("0x%llX", static_cast<unsigned long long>(n)); };
    // Past this check nStart lies below nRegionEnd, so nRoom is at least 1 and cannot wrap.
    if (nStart < nRegionBase || nStart >= nRegionEnd) {
        return refuse(QCoreApplication::translate("Dialogs", "%1 is not in the region %2–%3")
                          .arg(hex(nStart), hex(nRegionBase), hex(std::uint64_t(nRegionEnd) - 1)));
    }
    // One byte more than the region takes from nStart tells a file that runs past its end.
    const std::uint32_t nRoom = nRegionEnd - nStart;
    // For a region ending at 0x1000 and a start of 0xF00, nRoom is 0x100 and the probe end 0x1001,
    // so up to 0x101 bytes are read. A region end of 0xFFFFFFFF is kept as it is, since one more
    // would wrap to 0.
    const std::uint32_t nProbeEnd = nRoom < 0xFFFFFFFFu - nStart ? nRegionEnd + 1 : 0xFFFFFFFFu;
    std::shared_ptr<CFileSource> pLoaded = Load(strFileName, nStart, nProbeEnd, pstrError);
    // Load() has already filled in pstrError.
    if (!pLoaded)
        return nullptr;
    const std::vector<std::uint8_t>& bytes = pLoaded->Bytes();
    const QString strName = QFileInfo(strFileName).fileName();
    if (bytes.empty())
        return refuse(QCoreApplication::translate("Dialogs", "%1 is empty").arg(strName));
    // Only a file longer than nRoom can have filled the extra byte. The message takes the length
    // from the file itself, because reading stopped at that byte.
    if (bytes.size() > nRoom) {
        return refuse(QCoreApplication::translate("Dialogs", "%1 runs past the region's end: %2 bytes from %3 would reach beyond %4")
                          .arg(strName, QString::number(QFileInfo(strFileName).size()), hex(nStart),
                               hex(std::uint64_t(nRegionEnd) - 1)));
    }
    // The probe range was only for the check. The source returned ends right after the file's last
    // byte, which is at most nRegionEnd, and gets its own copy of the bytes.
    const std::uint32_t nEnd = nStart + static_cast<std::uint32_t>(bytes.size());
    return std::shared_ptr<CFileSource>(new CFileSource(strFileName, nStart, nEnd, bytes));
}
