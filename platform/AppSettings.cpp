#include "platform/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString SettingsFilePath(const QString& strOrganisation, const QString& strApplication)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + strOrganisation + QLatin1Char('/') + strApplication + QStringLiteral(".conf");
}

ESettingsMigration MigrateAppSettings()
{
    const QString strOld = SettingsFilePath(SETTINGS_OLD_ORGANISATION, SETTINGS_OLD_APPLICATION);
    if (!QFileInfo(strOld).isFile())
        return ESettingsMigration::Nothing;
    const QString strNew = SettingsFilePath(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
    // What the user saved since is newer than anything in the old file.
    if (QFileInfo::exists(strNew))
        return ESettingsMigration::Kept;
    // A rename keeps the file whole: its format, every key and its permissions.
    if (!QDir().mkpath(QFileInfo(strNew).absolutePath()) || !QFile::rename(strOld, strNew))
        return ESettingsMigration::Failed;
    QDir().rmdir(QFileInfo(strOld).absolutePath());  // only when nothing else is left in it
    return ESettingsMigration::Moved;
}
