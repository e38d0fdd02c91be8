#pragma once
// A palomir-cli command: its name, argument synopsis, one-line description and the function
// that runs it. Handlers return the process exit code (cli/CliExit.h).

#include <QStringList>

#include <span>

class CCliContext;

using CliHandler = int (*)(CCliContext& ctx, const QStringList& args);

struct SCliCommand
{
    const char* pszName;
    const char* pszArgs;
    const char* pszHelp;
    CliHandler pfnRun;
};

// Every command, in the order --help lists them (cli/CliCommands.cpp).
std::span<const SCliCommand> CliCommands();
const SCliCommand* FindCliCommand(const QString& strName);
