#pragma once
// Whole-file reads and writes for tests: a file that cannot be read gives no bytes, a write
// is true only when every byte went out.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray ReadFile(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFile(const QString& strPath, const QByteArray& bytes)
{
    QFile f(strPath);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
