#pragma once
// palomir-cli doctor's checks of a technician's set-up, one after the other: the USB stack,
// hotplug, the adapter's presence, permission to open it, its interface, and an answer to a
// ROM read. The checks ask the machine only through ISetupProbe, so that each verdict and
// its fix can be tested without the machine in that state.

#include "usb/UsbTransport.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

struct SUsbStackInfo
{
    bool bInitialised = false;
    QString strVersion;  // "libusb 1.0.26", "simulated adapter"
    bool bHotplug = false;
    bool bSimulated = false;  // the simulated adapter: no device node, no udev
};

// The adapter's udev rule as udev would find it.
struct SUdevRuleState
{
    bool bUdevRunning = false;
    QString strPath;           // the file udev uses for the rule's name; empty: none
    bool bMasked = false;      // that file is a link to /dev/null
    bool bNamesAdapter = false;  // it matches the adapter's vendor and product ID
    QStringList searched;      // the folders udev reads, in its order of precedence
};

struct SSeatState
{
    QString strSeat;  // the session's seat; empty when the session is on none
    bool bSeatManager = false;  // systemd-logind runs, so uaccess can grant access
};

// The processes that have the adapter's device node open.
struct SNodeHolders
{
    QString strNode;  // /dev/bus/usb/BBB/DDD
    std::vector<std::pair<qint64, QString>> processes;  // process id, command name
    bool bAllVisible = true;  // false: some processes' descriptors could not be read
};

class ISetupProbe
{
public:
    virtual ~ISetupProbe() = default;
    virtual SUsbStackInfo Stack() = 0;
    virtual std::vector<SUsbDeviceInfo> Devices() = 0;
    // Opens the adapter, claims its interface and lets both go again.
    virtual USBSTATUS ClaimAdapter() = 0;
    // One ROM line (16 bytes at 0x80000) through the controller; false when the link fails.
    virtual bool ReadRomLine(std::uint8_t line[16]) = 0;
    // True when bus nBus is a USB/IP virtual host controller: its devices are plugged into
    // another machine and reach this one over the network.
    virtual bool IsUsbIpBus(std::uint8_t nBus) = 0;
    // Asked only to explain a failure.
    virtual SUdevRuleState UdevRule() = 0;
    virtual SSeatState Seat() = 0;
    virtual SNodeHolders Holders(std::uint8_t nBus, std::uint8_t nAddress) = 0;
};

enum class ESetupResult
{
    Ok,
    Warning,  // worth knowing, but the adapter can still be used
    Failed,
    Skipped,  // an earlier check failed
};

struct SSetupCheck
{
    QString strWhat;
    ESetupResult result = ESetupResult::Skipped;
    QString strDetail;   // what was found, or what is wrong
    QStringList notes;   // facts that explain a failure
    QStringList fixes;   // shell commands or steps that fix it, in order
};

std::vector<SSetupCheck> RunSetupChecks(ISetupProbe& probe, std::uint16_t nVendorId, std::uint16_t nProductId);
// True when no check failed: the adapter is usable.
bool IsSetupUsable(const std::vector<SSetupCheck>& checks);
// "what: ok (detail)" or "what: FAILED: detail", then the notes and the fix, indented.
QString FormatSetupCheck(const SSetupCheck& check);

// The rule lines the doctor offers: the installed rule, and one that grants a group access
// for sessions that are not on a seat.
QString UdevRuleLine();
QString UdevGroupRuleLine();
