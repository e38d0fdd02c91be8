#include "drive/DownloadTarget.h"

#include "platform/WriteAll.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How many NAME.partial.N are tried before the partial download is given up as a file error.
constexpr int kPartialNames = 1000;

// Writes the bytes to a file created new under the first free name of NAME.partial,
// NAME.partial.1, ...; that name, or an empty string on a file error (nothing left behind).
QString WritePartialFile(const QString& strFileName, const unsigned char* pData, std::uint32_t nCount)
{
    const QString strBase = strFileName + QStringLiteral(".partial");
    for (int i = 0; i < kPartialNames; ++i) {
        const QString strName = i == 0 ? strBase : strBase + QLatin1Char('.') + QString::number(i);
        const QByteArray encoded = QFile::encodeName(strName);
        // O_EXCL: never an existing file, and never through a link.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        const bool bWritten = WriteAll(fd, pData, nCount);
        if (::close(fd) == 0 && bWritten)
            return strName;
        // A partial file cut short by a full disk would pass for the chunks read.
        ::unlink(encoded.constData());
        return {};
    }
    return {};
}

} // namespace

QString GroupedNumber(std::uint64_t nValue)
{
    QString strDigits = QString::number(nValue);
    for (qsizetype i = strDigits.size() - 3; i > 0; i -= 3)
        strDigits.insert(i, QLatin1Char(','));
    return strDigits;
}

CDownloadTarget::CDownloadTarget(QString strFileName) : m_strFileName(std::move(strFileName))
{
}

CDownloadTarget::~CDownloadTarget() = default;

void CDownloadTarget::SetError(const char* pszWhat, const QString& strName, const QString& strCause)
{
    m_strError = QCoreApplication::translate("DownloadTarget", pszWhat).arg(QDir::toNativeSeparators(strName), strCause);
}

bool CDownloadTarget::Open()
{
    if (IsOpen())
        return true;
    // A device (or pipe) is written in place: a rename would replace the node by a regular
    // file and report a download that never reached the device.
    const QFileInfo info(m_strFileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        m_pDevice = std::make_unique<QFile>(m_strFileName);
        if (!m_pDevice->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            SetError(QT_TRANSLATE_NOOP("DownloadTarget", "Cannot open %1: %2"), m_strFileName, m_pDevice->errorString());
            m_pDevice.reset();
            return false;
        }
        return true;
    }
    // The temporary file may have no name of its own until it is committed: a new name too
    // long for its folder would only fail then, after the whole read.
    if (!info.exists()) {
        const long nNameMax = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
        if (nNameMax > 0 && QFile::encodeName(info.fileName()).size() > nNameMax) {
            SetError(QT_TRANSLATE_NOOP("DownloadTarget", "Cannot create %1: %2"), m_strFileName,
                     QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
            return false;
        }
    }
    // Unbuffered, so that a disk filling up shows as a short write; a buffered write would
    // lose the tail in the flush and the truncated file would still be committed.
    m_pSaveFile = std::make_unique<QSaveFile>(m_strFileName);
    if (!m_pSaveFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A folder by that name says more than the temporary file's error.
        SetError(QT_TRANSLATE_NOOP("DownloadTarget", "Cannot create %1: %2"), m_strFileName,
                 info.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR)) : m_pSaveFile->errorString());
        m_pSaveFile.reset();
        return false;
    }
    return true;
}

bool CDownloadTarget::SaveWhole(const unsigned char* pData, std::uint32_t nCount)
{
    const auto* pBytes = reinterpret_cast<const char*>(pData);
    if (m_pDevice) {
        const bool bWritten = m_pDevice->write(pBytes, nCount) == qint64(nCount);
        m_pDevice->close();
        const bool bOk = bWritten && m_pDevice->error() == QFileDevice::NoError;
        if (!bOk)
            SetError(QT_TRANSLATE_NOOP("DownloadTarget", "Cannot write %1: %2"), m_strFileName, m_pDevice->errorString());
        m_pDevice.reset();
        return bOk;
    }
    if (!m_pSaveFile)
        return false;
    errno = 0;
    const bool bWritten = m_pSaveFile->write(pBytes, nCount) == qint64(nCount);
    // The failed write's own errno ("File too large"): the save file reports no cause for it.
    const int nWriteError = errno;
    const bool bOk = bWritten && m_pSaveFile->commit();
    if (!bOk) {
        SetError(QT_TRANSLATE_NOOP("DownloadTarget", "Cannot write %1: %2"), m_strFileName,
                 !bWritten && nWriteError != 0 ? QString::fromLocal8Bit(std::strerror(nWriteError))
                                               : m_pSaveFile->errorString());
    }
    m_pSaveFile.reset();  // not committed: the temporary file goes with it
    return bOk;
}

bool CDownloadTarget::SavePartial(const unsigned char* pData, std::uint32_t nDone, std::uint32_t nCount,
                                  QString& strNote)
{
    const QString strCounts = QCoreApplication::translate("DownloadTarget", "%1 of %2 bytes").arg(GroupedNumber(nDone), GroupedNumber(nCount));
    if (m_pDevice) {
        // A device or a pipe holds no earlier download to protect: it gets what was read.
        if (!SaveWhole(pData, nDone))
            return false;
        strNote = QCoreApplication::translate("DownloadTarget", "wrote %1 to %2").arg(strCounts, QDir::toNativeSeparators(m_strFileName));
        return true;
    }
    if (!m_pSaveFile)
        return false;
    Discard();
    const QString strPartial = WritePartialFile(m_strFileName, pData, nDone);
    if (strPartial.isEmpty()) {
        SetError(QT_TRANSLATE_NOOP("DownloadTarget", "Cannot keep the bytes read beside %1: %2"), m_strFileName,
                 QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    strNote = QCoreApplication::translate("DownloadTarget", "kept %1 in %2").arg(strCounts, QDir::toNativeSeparators(strPartial));
    return true;
}

void CDownloadTarget::Discard()
{
    if (m_pSaveFile) {
        m_pSaveFile->cancelWriting();
        m_pSaveFile.reset();
    }
    m_pDevice.reset();
}
