#pragma once
// Exit codes of palomir-cli: 0 on success, a status code's (150 "Usb error" gives 1, 151
// gives 2, ... 159 "Verify failed" gives 10), 11 when find searched the whole range and
// found nothing or scan left no candidate, or 64 for a command line that cannot be understood.
// 7 stays reserved: no check reports 156 " Binary file too long" (an upload takes a longer
// file's first bytes), and the codes after it keep their numbers.

constexpr int CLI_EXIT_OK = 0;
constexpr int CLI_EXIT_NOT_FOUND = 11;
constexpr int CLI_EXIT_USAGE = 64;
constexpr unsigned CLI_STATUS_BASE = 149;

constexpr int CliExitForStatus(unsigned nStatus)
{
    return nStatus == 0 ? CLI_EXIT_OK : static_cast<int>(nStatus - CLI_STATUS_BASE);
}
