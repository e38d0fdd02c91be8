#pragma once
// The names of the program's settings, for every reader and writer of them: the organisation
// and application that place the settings file (<config>/<organisation>/<application>.conf,
// ~/.config/palomir/palomir.conf) and each key in it. The keys are the ones the program has
// always stored under: a changed key loses what users saved.

#include <QLatin1String>
#include <QSettings>
#include <QString>

inline constexpr QLatin1String SETTINGS_ORGANISATION("palomir");
inline constexpr QLatin1String SETTINGS_APPLICATION("palomir");
// Where earlier versions kept the same keys.
inline constexpr QLatin1String SETTINGS_OLD_ORGANISATION("Local AppWizard-Generated Applications");
inline constexpr QLatin1String SETTINGS_OLD_APPLICATION("Morvel");

// The main window's geometry and its bars' places, in QMainWindow's own formats.
inline constexpr QLatin1String SETTINGS_MAIN_FRAME_GEOMETRY("Main Frame/Geometry");
inline constexpr QLatin1String SETTINGS_MAIN_FRAME_STATE("Main Frame/State");
// Whether the upload dialog's "Verify" box is ticked.
inline constexpr QLatin1String SETTINGS_DRIVE_UPLOAD_VERIFY("Drive upload/Verify");

// The labels file last opened or saved, reopened at start.
inline constexpr QLatin1String SETTINGS_LABELS_FILE("Labels/File");

// Entry nIndex (from 0) of the recent-file list: "File1" is the newest.
inline QString RecentFileSettingsKey(int nIndex)
{
    return QStringLiteral("Recent File List/File%1").arg(nIndex + 1);
}

inline QSettings OpenAppSettings()
{
    return QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
}

// The settings file of an organisation and application in the user's configuration folder
// ($XDG_CONFIG_HOME or ~/.config), where QSettings keeps it on Linux.
QString SettingsFilePath(const QString& strOrganisation, const QString& strApplication);

enum class ESettingsMigration
{
    Nothing,  // no file at the old place
    Moved,    // the old file is now the new one
    Kept,     // a file at the new place wins; the old one is left as it was
    Failed,   // the old file could not be moved; it is left as it was
};

// Moves a settings file from the old place to the new one, once, before anything reads the
// settings; never over a file already at the new place. An emptied old folder goes too.
ESettingsMigration MigrateAppSettings();
