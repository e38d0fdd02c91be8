#pragma once
// Runs a built program as a technician would and collects what it printed. Tests of the
// command line share it so that a run that hangs or crashes is handled in one way.

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct SRun
{
    int nExit = -1;  // -1: did not end normally within the time allowed
    QString strOut;
    QString strErr;
};

// The caller's environment without the settings that would change what the CLI talks to or
// prints, with env added on top.
inline QProcessEnvironment CliEnvironment(const QMap<QString, QString>& env = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* pszName : {"PALOMIR_SIMULATOR", "PALOMIR_TRACE", "PALOMIR_SIM_FAULTS", "PALOMIR_SIM_LIVE",
                                "PALOMIR_SIM_LINK", "PALOMIR_USB_QUEUE", "QT_LOGGING_RULES"})
        environment.remove(QLatin1String(pszName));
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

inline SRun RunProcess(const QString& strProgram, const QStringList& args, const QProcessEnvironment& environment,
                       const QString& strWorkDir = {}, int nTimeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!strWorkDir.isEmpty())
        process.setWorkingDirectory(strWorkDir);
    process.start(strProgram, args);
    SRun run;
    if (!process.waitForFinished(nTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.nExit = process.exitCode();
    run.strOut = QString::fromUtf8(process.readAllStandardOutput());
    run.strErr = QString::fromUtf8(process.readAllStandardError());
    return run;
}
