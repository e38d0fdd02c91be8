// palomir-cli: the command-line companion. Global options come before the command; what
// follows the command is the command's own.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/StatusCodes.h"
#include "res/Version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr char s_usage[] = "usage: palomir-cli [--simulate[=DIR]] [--trace FILE] [--quiet] COMMAND [ARGS]";

void PrintHelp(QTextStream& out)
{
    out << s_usage << "\n\n"
        << "Options:\n"
        << "  --simulate[=DIR]  use the simulated adapter; DIR holds its memory between runs\n"
        << "  --trace FILE      append one line per USB transport operation to FILE\n"
        << "  --quiet           no progress or notes on stderr\n"
        << "  --help            this text\n"
        << "  --version         the program's version\n"
        << "PALOMIR_SIMULATOR and PALOMIR_TRACE set the first two; the options win.\n\n"
        << "Commands:\n";
    for (const SCliCommand& cmd : CliCommands()) {
        const QString strHead = QStringLiteral("%1 %2").arg(QLatin1String(cmd.pszName), QLatin1String(cmd.pszArgs));
        out << "  " << strHead.trimmed().leftJustified(36) << ' ' << cmd.pszHelp << '\n';
    }
    out << "\nExit codes:\n"
        << "  0   success\n"
        << "  1   Usb error (no adapter, or the link failed)\n"
        << "  2   File error\n"
        << "  3   Invalid start address\n"
        << "  4   Invalid end address\n"
        << "  5   Invalid length\n"
        << "  6   Firmware file too long\n"
        << "  7   Binary file too long\n"
        << "  8   Invalid address\n"
        << "  9   Invalid data\n"
        << "  64  the command line cannot be understood\n"
        << "  130 a download or upload stopped with Ctrl+C\n";
}

int UsageError(const QString& strWhy)
{
    QTextStream err(stderr);
    err << "palomir-cli: " << strWhy << '\n' << s_usage << "\n(palomir-cli --help lists the commands)\n";
    return CLI_EXIT_USAGE;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    SCliOptions options;
    options.transport = TransportOptionsFromEnvironment();
    int i = 0;
    for (; i < args.size() && args[i].startsWith(QLatin1String("--")); ++i) {
        const QString& strArg = args[i];
        if (strArg == QLatin1String("--help")) {
            QTextStream out(stdout);
            PrintHelp(out);
            return CLI_EXIT_OK;
        } else if (strArg == QLatin1String("--version")) {
            QTextStream(stdout) << "palomir-cli " PALOMIR_VERSION "\n";
            return CLI_EXIT_OK;
        } else if (strArg == QLatin1String("--quiet")) {
            options.bQuiet = true;
        } else if (strArg == QLatin1String("--simulate")) {
            options.transport.bSimulate = true;
            options.transport.strSimDir.clear();
        } else if (strArg.startsWith(QLatin1String("--simulate="))) {
            options.transport.bSimulate = true;
            options.transport.strSimDir = strArg.mid(11);
            if (options.transport.strSimDir.isEmpty())
                return UsageError(QStringLiteral("--simulate= needs a folder"));
        } else if (strArg == QLatin1String("--trace")) {
            if (++i >= args.size())
                return UsageError(QStringLiteral("--trace needs a file"));
            options.transport.strTracePath = args[i];
        } else if (strArg.startsWith(QLatin1String("--trace="))) {
            options.transport.strTracePath = strArg.mid(8);
        } else {
            return UsageError(QStringLiteral("unknown option %1").arg(strArg));
        }
    }
    if (i >= args.size())
        return UsageError(QStringLiteral("no command"));
    const SCliCommand* pCommand = FindCliCommand(args[i]);
    if (pCommand == nullptr)
        return UsageError(QStringLiteral("unknown command %1").arg(args[i]));

    const STransportSetup setup = InstallTransport(options.transport);
    int nExit = CLI_EXIT_OK;
    {
        CCliContext ctx(options, setup);
        // A simulator folder that cannot be made or read would silently lose this run's
        // writes: refuse to run rather than work on memory that is not saved.
        if (setup.bSimulated && !options.transport.strSimDir.isEmpty() && setup.strSimDir.isEmpty())
            return ctx.ReportStatus(STATUS_FILE_ERROR);
        nExit = pCommand->pfnRun(ctx, args.mid(i + 1));
        // The link closes before the simulated memory is saved.
        g_pUsbController.Reset();
        if (!SaveSimulatorState(setup)) {
            const int nSaveExit = ctx.ReportStatus(STATUS_FILE_ERROR);
            if (nExit == CLI_EXIT_OK)
                nExit = nSaveExit;
        }
    }
    return nExit;
}
