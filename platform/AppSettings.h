#pragma once
// The names of the program's settings, for every reader and writer of them: the organisation
// and application that place the settings file (<config>/<organisation>/<application>.conf)
// and each key in it. They are the names the program has always stored under: a changed
// name loses what users saved.

#include <QLatin1String>
#include <QSettings>
#include <QString>

inline constexpr QLatin1String SETTINGS_ORGANISATION("Local AppWizard-Generated Applications");
inline constexpr QLatin1String SETTINGS_APPLICATION("Morvel");

// The main window's geometry and its bars' places, in QMainWindow's own formats.
inline constexpr QLatin1String SETTINGS_MAIN_FRAME_GEOMETRY("Main Frame/Geometry");
inline constexpr QLatin1String SETTINGS_MAIN_FRAME_STATE("Main Frame/State");
// Whether the upload dialog's "Verify" box is ticked.
inline constexpr QLatin1String SETTINGS_DRIVE_UPLOAD_VERIFY("Drive upload/Verify");

// Entry nIndex (from 0) of the recent-file list: "File1" is the newest.
inline QString RecentFileSettingsKey(int nIndex)
{
    return QStringLiteral("Recent File List/File%1").arg(nIndex + 1);
}

inline QSettings OpenAppSettings()
{
    return QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
}
