// Start-up: time from process start to the first paint of all three views (simulated
// adapter), against a minimal Qt program that shows one empty main window.

#include "BenchSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

double TimeRun(const QString& strProgram, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double t0 = WallSeconds();
    process.start(strProgram, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    return WallSeconds() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PALOMIR_SIMULATOR", "1");
    env.insert("PALOMIR_EXIT_AFTER_FIRST_PAINT", "1");
    env.remove("PALOMIR_TRACE");

    std::vector<double> palomir, floor;
    for (int run = 0; run < 9; ++run) {
        const double a = TimeRun(PALOMIR_GUI, env);
        const double b = TimeRun(PALOMIR_MINIMAL, env);
        if (a < 0 || b < 0)
            return 1;
        palomir.push_back(a);
        floor.push_back(b);
    }
    PrintRow("Start-up", Median(palomir) * 1e3, Median(floor) * 1e3, 2.0, "ms");
    return 0;
}
