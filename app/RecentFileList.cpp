/*
 * Holds the recent paths in memory between ReadList and WriteList; Add and Remove change only that
 * copy.
 */
#include "app/RecentFileList.h"

#include "platform/AppSettings.h"

#include <QFileInfo>

void CRecentFileList::ReadList()
{
    const QSettings settings = OpenAppSettings();
    m_files.clear();
    for (int i = 0; i < SIZE; ++i) {
        const QString strPath = settings.value(RecentFileSettingsKey(i)).toString();
        // Empty slots are skipped, so values in slots 0 and 2 become entries 0 and 1.
        if (!strPath.isEmpty())
            m_files.append(strPath);
    }
}

void CRecentFileList::WriteList() const
{
    QSettings settings = OpenAppSettings();
    for (int i = 0; i < SIZE; ++i) {
        // Slots past the end are cleared, or dropped entries would return on the next ReadList.
        if (i < m_files.size())
            settings.setValue(RecentFileSettingsKey(i), m_files[i]);
        else
            settings.remove(RecentFileSettingsKey(i));
    }
}

void CRecentFileList::Add(const QString& strPath)
{
    // Duplicates are matched as strings, so the path is made absolute first.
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
