#include "app/AppPalette.h"
#include "app/MorvelApp.h"
#include "app/StartupProbe.h"
#include "res/Version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before QApplication exists, so that they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("palomir " PALOMIR_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: palomir [Qt options]\n"
                  "       palomir --version | --help\n"
                  "The drive controller's service tool; see palomir(1) and palomir-cli(1).");
        return 0;
    }
    QApplication app(argc, argv);
    // The desktop file's name without ".desktop": Wayland's app id, so the shell finds the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PALOMIR_APP_ID));
    ApplyPaletteFromEnvironment();
    InstallStartupProbe(app, 3);
    CMorvelApp theApp;
    // Nothing else on the command line has an effect beyond Qt's own options.
    if (!theApp.InitInstance())
        return 1;
    return app.exec();
}
