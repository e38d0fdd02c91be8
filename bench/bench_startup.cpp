// Start-up: time from process start to the first paint of all three views (simulated
// adapter), against a minimal Qt program that shows one empty main window. Both print the
// steady clock at that paint; the time they take to quit afterwards is not counted.
// Palomir starts as on a technician's desk: its settings reopen a labels file of a few
// hundred labels, so what is read at start is measured too.

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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

// A configuration folder whose settings name a labels file of nLabels labels.
bool WriteDeskConfig(const QTemporaryDir& dir, int nLabels)
{
    const QString strLabels = dir.filePath(QStringLiteral("labels.txt"));
    QFile labels(strLabels);
    if (!labels.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < nLabels; ++i)
        labels.write(QStringLiteral("0x%1 var_%2 u16  # a counter\n").arg(0x8000 + 4 * i, 0, 16).arg(i).toLatin1());
    labels.close();
    if (!QDir(dir.path()).mkpath(QStringLiteral("palomir")))
        return false;
    QFile conf(dir.filePath(QStringLiteral("palomir/palomir.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write("[Labels]\nFile=" + strLabels.toUtf8() + "\n");
    return true;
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
    QTemporaryDir config;
    if (!config.isValid() || !WriteDeskConfig(config, 300))
        return 1;
    env.insert("XDG_CONFIG_HOME", config.path());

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
