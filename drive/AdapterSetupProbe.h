#pragma once
// The doctor's probe of a real set-up: the adapter is looked for, opened and claimed through
// a transport (libusb or the simulated bus), its ROM read through the controller as every
// view reads it, and failures explained from the system's files. Everything it asks the
// system goes through CUsbSystemFacts, the one Linux-only part of the doctor.

#include "usb/SetupDoctor.h"
#include "usb/UsbSystemFacts.h"

#include <memory>

class CAdapterSetupProbe : public ISetupProbe
{
public:
    CAdapterSetupProbe(std::shared_ptr<IUsbTransport> pTransport, SUsbStackInfo stack,
                       CUsbSystemFacts facts = CUsbSystemFacts());

    SUsbStackInfo Stack() override { return m_stack; }
    std::vector<SUsbDeviceInfo> Devices() override;
    USBSTATUS ClaimAdapter() override;
    bool ReadRomLine(std::uint8_t line[16]) override;
    bool IsUsbIpBus(std::uint8_t nBus) override;
    SUdevRuleState UdevRule() override;
    SSeatState Seat() override;
    SNodeHolders Holders(std::uint8_t nBus, std::uint8_t nAddress) override;

private:
    std::shared_ptr<IUsbTransport> m_pTransport;
    SUsbStackInfo m_stack;
    CUsbSystemFacts m_facts;
};
