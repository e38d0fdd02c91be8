#pragma once
// The program's settings: the recent-file list and the main window's place and bars, under
// the registry names the program has always used.

#include <QSettings>

inline QSettings OpenAppSettings()
{
    return QSettings(QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("Morvel"));
}
