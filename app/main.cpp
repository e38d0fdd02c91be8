#include "app/AppPalette.h"
#include "app/MorvelApp.h"
#include "app/StartupProbe.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ApplyPaletteFromEnvironment();
    InstallStartupProbe(app, 3);
    CMorvelApp theApp;
    // Nothing on the command line has an effect beyond Qt's own options.
    if (!theApp.InitInstance())
        return 1;
    return app.exec();
}
