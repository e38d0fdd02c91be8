#pragma once
// What the doctor reads from the system to explain why the adapter cannot be opened or
// claimed: the udev rule, the login seat, the processes holding the device node; and whether
// the adapter's bus is USB/IP's. Only files are read, below a root folder ("/" on a live
// system; a fixture tree in tests); no program is run. These are Linux's files: a port
// answers the doctor's ISetupProbe questions from its own system.

#include "usb/SetupDoctor.h"

#include <QString>

#include <cstdint>

class CUsbSystemFacts
{
public:
    explicit CUsbSystemFacts(QString strRoot = QStringLiteral("/"));

    // The file named strRuleName that udev uses: the first in its folders' precedence order.
    SUdevRuleState UdevRule(const QString& strRuleName, std::uint16_t nVendorId, std::uint16_t nProductId) const;
    // strSeat and strSessionId as in XDG_SEAT and XDG_SESSION_ID.
    SSeatState Seat(const QString& strSeat, const QString& strSessionId) const;
    // This process's session: Seat() with its XDG_SEAT and XDG_SESSION_ID.
    SSeatState SessionSeat() const;
    // Every process but nSelfPid with /dev/bus/usb/BBB/DDD open.
    SNodeHolders Holders(std::uint8_t nBus, std::uint8_t nAddress, qint64 nSelfPid) const;
    // True when sysfs puts bus nBus's root hub below a vhci_hcd controller (USB/IP's).
    bool IsUsbIpBus(std::uint8_t nBus) const;

private:
    QString Path(const QString& strAbsolute) const;

    QString m_strRoot;
};
