#pragma once
// Faults of the simulated adapter, and their outside form (PALOMIR_SIM_FAULTS, palomir-cli
// --sim-faults), so that a technician can rehearse a failing link:
//
//   KIND@N[,KIND@N...]   KIND fail, timeout, short-read or unplug (any case); N the 1-based
//                        number of the bulk transfer, OUT and IN counted together, that
//                        suffers it
//
// Blanks around an entry are allowed; an empty list arms nothing. Two faults at one
// transfer are refused: only one of them could strike.

#include <QString>

#include <cstdint>
#include <vector>

enum class ESimFault
{
    Fail,         // the transfer fails with a generic status
    Timeout,      // the transfer runs into its time-out
    ShortRead,    // an IN transfer delivers half of what was asked (success); an OUT one is untouched
    OverlongRead, // an IN transfer brings more than asked: overflow status, buffer filled
    Unplug,       // the adapter vanishes: this and every later transfer fail, removal event
};

struct SSimFaultAt
{
    ESimFault fault = ESimFault::Fail;
    std::uint32_t nTransfer = 0;

    bool operator==(const SSimFaultAt&) const = default;
};

// False for a malformed list, with the reason in strError and faults left empty.
bool ParseSimFaults(const QString& strFaults, std::vector<SSimFaultAt>& faults, QString& strError);
