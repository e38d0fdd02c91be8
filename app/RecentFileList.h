#pragma once
// The recent-file list of File, Open: four entries, newest first, kept in the program's
// settings (platform/AppSettings.h).

#include <QStringList>

class CRecentFileList
{
public:
    static constexpr int SIZE = 4;

    void ReadList();
    void WriteList() const;
    // Moves the path to the top, dropping a duplicate and the oldest entry beyond four.
    void Add(const QString& strPath);
    void Remove(int nIndex);
    const QStringList& Files() const { return m_files; }

private:
    QStringList m_files;
};
