// palomir-cli: the command-line companion. Global options come before the command; what
// follows the command is the command's own.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliExit.h"
#include "drive/LabelsFile.h"
#include "platform/StatusCodes.h"
#include "res/Version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Shared by the help text and the usage errors, so both show the same synopsis.
constexpr char s_usage[] =
    "usage: palomir-cli [--simulate[=DIR]] [--sim-faults SPEC] [--trace FILE] [--labels FILE] [--quiet] COMMAND [ARGS]";

void PrintHelp(QTextStream& out)
{
    out << s_usage << "\n\n"
        << "Options:\n"
        << "  --simulate[=DIR]  use the simulated adapter; DIR holds its memory between runs\n"
        << "  --sim-faults SPEC faults of the simulated adapter: KIND@N[,KIND@N...], KIND fail,\n"
        << "                    timeout, short-read or unplug, N the bulk transfer that suffers it\n"
        << "  --trace FILE      append one line per USB transport operation to FILE\n"
        << "  --labels FILE     a labels file: any address argument may be one of its names\n"
        << "  --quiet           no progress or notes on stderr\n"
        << "  --help            this text\n"
        << "  --version         the program's version\n"
        << "PALOMIR_SIMULATOR, PALOMIR_SIM_FAULTS and PALOMIR_TRACE set the first three; the\n"
        << "options win. PALOMIR_SIM_LINK=fullspeed times the simulator like a full-speed\n"
        << "adapter; PALOMIR_USB_QUEUE=N keeps up to N write transfers in flight (1 to 256,\n"
        << "default 32; 1 sends one at a time).\n\n"
        << "Commands:\n";
    for (const SCliCommand& cmd : CliCommands()) {
        // A command without arguments would end in the blank between %1 and %2; trimming removes
        // it before the padding. leftJustified() pads to 40 columns but does not cut, so a longer
        // synopsis such as find's is printed whole and pushes its description to the right.
        const QString strHead = QStringLiteral("%1 %2").arg(QLatin1String(cmd.pszName), QLatin1String(cmd.pszArgs));
        out << "  " << strHead.trimmed().leftJustified(40) << ' ' << cmd.pszHelp << '\n';
    }
    out << "\nExit codes:\n"
        << "  0   success\n"
        << "  1   Usb error (no adapter, or the link failed)\n"
        << "  2   File error\n"
        << "  3   Invalid start address\n"
        << "  4   Invalid end address\n"
        << "  5   Invalid length\n"
        << "  6   Firmware file too long\n"
        << "  7   reserved: never produced (the codes after it keep their numbers)\n"
        << "  8   Invalid address\n"
        << "  9   Invalid data\n"
        << "  10  Memory differs (verify, upload --verify; \"Verify failed\")\n"
        << "  11  find searched its whole range and found nothing, or scan left no address\n"
        << "  64  the command line cannot be understood\n"
        << "  130 a download, upload, verify, find or scan stopped with Ctrl+C (a failure's code comes first)\n"
        << "A script's invalid address or data names its line: \"line 7: Invalid data\"; the whole\n"
        << "script is checked before its first write, so such a script writes nothing.\n";
}

// Serves the errors found before a CCliContext exists, hence its own stream on stderr. It returns
// the code rather than exiting, so main() has to return it in turn.
int UsageError(const QString& strWhy)
{
    QTextStream err(stderr);
    err << "palomir-cli: " << strWhy << '\n' << s_usage << "\n(palomir-cli --help lists the commands)\n";
    return CLI_EXIT_USAGE;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object has to exist before arguments() is called; mid(1) then drops the
    // program's own name.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    SCliOptions options;
    // The environment is read first and the options below overwrite its values, which is how an
    // option wins over its variable.
    options.transport = TransportOptionsFromEnvironment();
    bool bFaultsOption = false;
    int i = 0;
    // Stops at the first argument that does not start with "--", leaving i on the command. A
    // --quiet placed after the command therefore reaches the handler and is not read here. Options
    // that take a separate value advance i once more to step over it.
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
        } else if (strArg == QLatin1String("--labels") || strArg.startsWith(QLatin1String("--labels="))) {
            if (strArg.startsWith(QLatin1String("--labels=")))
                options.strLabelsFile = strArg.mid(9);
            else if (++i < args.size())
                options.strLabelsFile = args[i];
            // One test covers both spellings: "--labels=" with nothing after it and a final
            // --labels without a value each leave the name empty.
            if (options.strLabelsFile.isEmpty())
                return UsageError(QStringLiteral("--labels needs a file"));
        } else if (strArg == QLatin1String("--simulate")) {
            options.transport.bSimulate = true;
            // Plain --simulate also drops a folder set earlier, so this run uses none.
            options.transport.strSimDir.clear();
        } else if (strArg.startsWith(QLatin1String("--simulate="))) {
            options.transport.bSimulate = true;
            options.transport.strSimDir = strArg.mid(11);
            if (options.transport.strSimDir.isEmpty())
                return UsageError(QStringLiteral("--simulate= needs a folder"));
        } else if (strArg == QLatin1String("--sim-faults") || strArg.startsWith(QLatin1String("--sim-faults="))) {
            QString strSpec;
            if (strArg.startsWith(QLatin1String("--sim-faults=")))
                strSpec = strArg.mid(13);
            else if (++i < args.size())
                strSpec = args[i];
            else
                return UsageError(QStringLiteral("--sim-faults needs a spec"));
            QString strError;
            // The spec is parsed at once, so a malformed one is reported with its own reason
            // before anything is set up.
            if (!SetSimFaultsOption(options.transport, strSpec, strError))
                return UsageError(QStringLiteral("--sim-faults: ") + strError);
            // Only noted here, because --simulate may still follow; whether the two fit together
            // is tested after the loop.
            bFaultsOption = true;
        } else if (strArg == QLatin1String("--trace")) {
            // The next argument is taken as the file whatever it looks like, even if it starts
            // with "--".
            if (++i >= args.size())
                return UsageError(QStringLiteral("--trace needs a file"));
            options.transport.strTracePath = args[i];
        } else if (strArg.startsWith(QLatin1String("--trace="))) {
            options.transport.strTracePath = strArg.mid(8);
        } else {
            return UsageError(QStringLiteral("unknown option %1").arg(strArg));
        }
    }
    if (bFaultsOption && !options.transport.bSimulate)
        return UsageError(QStringLiteral("--sim-faults needs the simulated adapter (--simulate or PALOMIR_SIMULATOR)"));
    // The variable counts only where it can act: on the simulator.
    if (options.transport.bSimulate && !options.transport.strSimFaultsError.isEmpty())
        return UsageError(options.transport.strSimFaultsError);
    // Like the fault variable, a bad link variable matters only when simulating; a run on the real
    // adapter ignores it.
    if (options.transport.bSimulate && !options.transport.strSimLinkError.isEmpty())
        return UsageError(options.transport.strSimLinkError);
    // The queue setting is checked with or without the simulator, unlike the two variables above.
    if (!options.transport.strQueueError.isEmpty())
        return UsageError(options.transport.strQueueError);
    if (i >= args.size())
        return UsageError(QStringLiteral("no command"));
    // The name is looked up before the transport is created, so a mistyped command ends here
    // without touching the adapter or a simulator folder.
    const SCliCommand* pCommand = FindCliCommand(args[i]);
    if (pCommand == nullptr)
        return UsageError(QStringLiteral("unknown command %1").arg(args[i]));

    const STransportSetup setup = CreateTransport(options.transport);
    int nExit = CLI_EXIT_OK;
    {
        // The inner block ends the context's life before main() returns: its destructor flushes
        // both streams, on the early returns below as well. The checks that follow run in order,
        // and each must pass before the handler is called.
        CCliContext ctx(options, setup);
        // Simulated memory must never be taken for a real board's.
        if (setup.bSimulated)
            ctx.Note(QStringLiteral("palomir-cli: simulated adapter"));
        // A simulator folder that cannot be made, or a memory file in it that cannot be used,
        // would silently lose this run's writes: refuse to run rather than work on memory
        // that is not saved.
        if (!setup.simProblems.isEmpty()) {
            // Each problem gets a line of its own, then a single status follows, which makes the
            // exit code 2.
            for (const QString& strProblem : setup.simProblems)
                ctx.Err() << "palomir-cli: " << strProblem << Qt::endl;
            return ctx.ReportStatus(STATUS_FILE_ERROR);
        }
        // A trace asked for is the record of this run (the warning above names the file):
        // nothing goes to the adapter without it.
        if (setup.bTraceFailed)
            return ctx.ReportStatus(STATUS_FILE_ERROR);
        // A bad labels file is refused whole, before anything reaches the adapter.
        if (!options.strLabelsFile.isEmpty()) {
            // The reading and the storing of the labels both have to succeed. This comes before
            // the handler because handlers resolve their address arguments through these labels.
            const SLabelsRead labels = ReadLabelsFile(options.strLabelsFile);
            if (!labels.IsOk() || !ctx.Labels().SetAll(labels.labels))
                return ctx.ReportStatus(STATUS_FILE_ERROR, 0, labels.strError);
        }
        // The handler sees only what follows the command: for "--quiet read 0x8000 16", i is 1 and
        // it receives "0x8000" and "16".
        nExit = pCommand->pfnRun(ctx, args.mid(i + 1));
        // Releasing the link can fail to save, so it is done here explicitly, after the handler
        // has finished and while the context can still report the problems.
        if (!ctx.Link().Release()) {
            for (const QString& strProblem : ctx.Link().SaveProblems())
                ctx.Err() << "palomir-cli: " << strProblem << Qt::endl;
            // A failed save is printed in any case but sets the exit code only when the command
            // itself succeeded: a verify that found differences still exits with 10, whereas a
            // successful write becomes 2.
            const int nSaveExit = ctx.ReportStatus(STATUS_FILE_ERROR);
            if (nExit == CLI_EXIT_OK)
                nExit = nSaveExit;
        }
    }
    return nExit;
}
