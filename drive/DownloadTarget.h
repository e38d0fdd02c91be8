#pragma once
// Where a download's bytes go. It is opened before the drive is read, so that an output that
// cannot be written is known before the adapter is touched. A regular file, or a new name, is
// written through a temporary file in its folder that replaces the name only once the whole
// range was read; a device or a pipe is written in place, never renamed over. A download cut
// short never touches the name: its whole chunks go to NAME.partial beside it, created new
// (NAME.partial.1, .2, ... when taken).

#include <QString>

#include <cstdint>
#include <memory>

class QFile;
class QSaveFile;

class CDownloadTarget
{
public:
    explicit CDownloadTarget(QString strFileName);
    ~CDownloadTarget();  // a temporary file not committed is removed
    CDownloadTarget(const CDownloadTarget&) = delete;
    CDownloadTarget& operator=(const CDownloadTarget&) = delete;

    // Creates the temporary file, or opens the device. False when the output cannot be
    // written: a folder, a folder that does not exist, no rights.
    bool Open();
    bool IsOpen() const { return m_pSaveFile != nullptr || m_pDevice != nullptr; }
    const QString& FileName() const { return m_strFileName; }

    // The whole range: written, then renamed over the name. False on a write error; the name
    // keeps what it held.
    bool SaveWhole(const unsigned char* pData, std::uint32_t nCount);
    // The first nDone of nCount bytes, read before a failure or "Cancel" (nDone > 0). False on
    // a file error, then nothing is kept; otherwise strNote says where they went, as in
    // "kept 78,645 of 262,144 bytes in f.bin.partial".
    bool SavePartial(const unsigned char* pData, std::uint32_t nDone, std::uint32_t nCount, QString& strNote);
    // Nothing was read: the temporary file goes, the name stays as it was.
    void Discard();
    // Why the last Open or save failed, in full: "Cannot create dumps/f.bin: No such file or
    // directory".
    const QString& ErrorText() const { return m_strError; }

private:
    void SetError(const char* pszWhat, const QString& strName, const QString& strCause);

    QString m_strFileName;  // as the user named it
    QString m_strError;
    std::unique_ptr<QSaveFile> m_pSaveFile;
    std::unique_ptr<QFile> m_pDevice;
};

// "78,645": a byte count as the notes print it, with thousands commas.
QString GroupedNumber(std::uint64_t nValue);
