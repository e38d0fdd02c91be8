#include "views/FileSource.h"

#include <QFile>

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
    if (file.size() > 0)
        bytes.reserve(static_cast<std::size_t>(std::min<qint64>(file.size(), nMax)));
    char chunk[4096];
    while (bytes.size() < nMax) {
        const qint64 nWant = std::min<qint64>(qint64(sizeof(chunk)), qint64(nMax - bytes.size()));
        const qint64 nRead = file.read(chunk, nWant);
        if (nRead < 0)
            return fail(file);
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
