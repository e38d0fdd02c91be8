// Start-up: time from process start to the first paint of all three views (simulated
// adapter), against a minimal Qt program that shows one empty main window. Both print the
// steady clock at that paint; the time they take to quit afterwards is not counted.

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
    // "first-paint NS" on a line of its own; a program that never painted fails the run.
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("first-paint ")) {
            bool bOk = false;
            const qlonglong ns = line.mid(12).trimmed().toLongLong(&bOk);
            if (bOk)
                return ns * 1e-9 - t0;
        }
    }
    return -1;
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
