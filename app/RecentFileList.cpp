#include "app/RecentFileList.h"

#include "app/AppSettings.h"

#include <QFileInfo>

namespace {

QString EntryKey(int nIndex)
{
    return QStringLiteral("Recent File List/File%1").arg(nIndex + 1);
}

} // namespace

void CRecentFileList::ReadList()
{
    const QSettings settings = OpenAppSettings();
    m_files.clear();
    for (int i = 0; i < SIZE; ++i) {
        const QString strPath = settings.value(EntryKey(i)).toString();
        if (!strPath.isEmpty())
            m_files.append(strPath);
    }
}

void CRecentFileList::WriteList() const
{
    QSettings settings = OpenAppSettings();
    for (int i = 0; i < SIZE; ++i) {
        if (i < m_files.size())
            settings.setValue(EntryKey(i), m_files[i]);
        else
            settings.remove(EntryKey(i));
    }
}

void CRecentFileList::Add(const QString& strPath)
{
    const QString strFull = QFileInfo(strPath).absoluteFilePath();
    m_files.removeAll(strFull);
    m_files.prepend(strFull);
    while (m_files.size() > SIZE)
        m_files.removeLast();
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_files.size())
        m_files.removeAt(nIndex);
}
