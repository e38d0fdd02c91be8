/*
 * Turns one macro list into both the handler declarations and the command table, so that a
 * command's name, synopsis, help text and function stay together. The list is expanded twice:
 * first to declare the handlers at global scope, then to fill a constant array in the same order.
 * CliCommands() lends out that array for listing and FindCliCommand() searches it by name; both
 * refer to static storage, so what they return stays valid for the whole run.
 */
#include "cli/CliCommand.h"

// One line per command: X(name, arguments, description, handler defined in cli/Cmd<Name>.cpp).
#define PALOMIR_CLI_COMMANDS(X) \
    X("devices", "", "list the USB devices present, the adapter marked", CmdDevices) \
    X("read", "ADDR LEN", "print LEN bytes of drive memory from ADDR as hex lines", CmdRead) \
    X("write", "ADDR VALUE [--16]", "write one 8-bit (or 16-bit) value to drive RAM", CmdWrite) \
    X("firmware", "(flash|ram) FILE", "load a firmware file into the adapter's flash or RAM", CmdFirmware) \
    X("execute", "", "tell the adapter to execute its firmware", CmdExecute) \
    X("reset", "", "reset the adapter", CmdReset) \
    X("download", "START (END|+LEN) FILE", "save a range of drive memory to FILE (Ctrl+C stops, keeping whole chunks in FILE.partial)", CmdDownload) \
    X("upload", "START [END|+LEN] FILE [--verify]", "write FILE into drive RAM from START; without END, as far as the file goes; --verify compares it afterwards", CmdUpload) \
    X("verify", "START FILE [--all]", "compare drive memory from START with FILE; list the differences (--all: every differing run)", CmdVerify) \
    X("find", "START (END|+LEN) (PATTERN|--text TEXT [--utf16]|--value V --type TYPE)", "search a range of drive memory for hex bytes (?? any byte, ? any nibble), text or a value; one line per match, exit 11 when none", CmdFind) \
    X("scan", "START (END|+LEN) TYPE STEP... [--interval MS] [--aligned]", "narrow the addresses whose value changes as asked, pass by pass (first STEP any, =V or V..W; then =V, !=V, changed, unchanged, inc, dec, inc:N, dec:N, V..W); print the survivors, exit 11 when none", CmdScan) \
    X("watch", "ENTRY... [--rate HZ|max] [--duration S | --samples N] [--csv FILE]", "sample ADDRESS:TYPE entries or labels, as CSV rows (time_s, then each entry) until the duration, the count or Ctrl+C; the achieved rate on stderr", CmdWatch) \
    X("script", "FILE", "run a write script: one \"ADDR VALUE\" a line", CmdScript) \
    X("doctor", "", "check the USB set-up step by step and say how to fix what fails", CmdDoctor) \
    /* end of the command list */

#define PALOMIR_CLI_DECLARE(N, A, H, F) int F(CCliContext&, const QStringList&);
// The values follow the field order of SCliCommand, since the braces initialise by position.
#define PALOMIR_CLI_ROW(N, A, H, F) {N, A, H, &F},

// Each expansion ends in its own semicolon, so none follows here. The declarations must stand
// outside the unnamed namespace below, or they would name functions local to this file.
PALOMIR_CLI_COMMANDS(PALOMIR_CLI_DECLARE)

namespace {

const SCliCommand s_commands[] = {PALOMIR_CLI_COMMANDS(PALOMIR_CLI_ROW)};

} // namespace

std::span<const SCliCommand> CliCommands()
{
    return s_commands;
}

const SCliCommand* FindCliCommand(const QString& strName)
{
    // The match is exact and case-sensitive: "read" is found, "Read" and "rea" give null.
    for (const SCliCommand& cmd : s_commands) {
        if (strName == QLatin1String(cmd.pszName))
            return &cmd;
    }
    return nullptr;
}
