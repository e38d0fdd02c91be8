#pragma once
// A file on disk shown from a start address: read-only and static. Its bytes are read once,
// when the source is made; a file shorter than the range covers what it holds and the rest
// reads as not there, a longer one is read only as far as the range goes.

#include "views/SnapshotSource.h"

#include <QString>

#include <cstdint>
#include <memory>

class CFileSource : public CSnapshotSource
{
    Q_OBJECT

public:
    // The file's bytes over [nBaseAddress, nEndAddress). Null when the file cannot be opened
    // or read; pstrError (if given) then says why.
    static std::shared_ptr<CFileSource> Load(const QString& strFileName, std::uint32_t nBaseAddress,
                                             std::uint32_t nEndAddress, QString* pstrError = nullptr);

    // A dump of a region [nRegionBase, nRegionEnd) opened from nStart: its range is exactly
    // the file's bytes. Null, with the reason in pstrError, when nStart is outside the region,
    // the file cannot be read, is empty, or runs past the region's end from nStart.
    static std::shared_ptr<CFileSource> LoadDump(const QString& strFileName, std::uint32_t nStart,
                                                 std::uint32_t nRegionBase, std::uint32_t nRegionEnd,
                                                 QString* pstrError = nullptr);

    const QString& FileName() const { return m_strFileName; }

private:
    CFileSource(QString strFileName, std::uint32_t nBaseAddress, std::uint32_t nEndAddress,
                std::vector<std::uint8_t> bytes);

    QString m_strFileName;
};
