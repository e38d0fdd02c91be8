/*
 * Answers the set-up checks from two sources: the transport and controller for the adapter itself,
 * and m_facts for what the system knows. ClaimAdapter works on bare handles to get a plain status,
 * and gives back what it took before returning. ReadRomLine then goes the whole way through a
 * CUsbController of its own.
 */
#include "drive/AdapterSetupProbe.h"

#include "drive/AccessPreamble.h"
#include "usb/CommandSequence.h"
#include "res/UdevRule.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>

CAdapterSetupProbe::CAdapterSetupProbe(std::shared_ptr<IUsbTransport> pTransport, SUsbStackInfo stack, CUsbSystemFacts facts)
    : m_pTransport(std::move(pTransport)), m_stack(std::move(stack)), m_facts(std::move(facts))
{
}

std::vector<SUsbDeviceInfo> CAdapterSetupProbe::Devices()
{
    return m_pTransport->ListDevices();
}

USBSTATUS CAdapterSetupProbe::ClaimAdapter()
{
    // The controller's own search: the first instance with the adapter's IDs that opens.
    HDEVLIST hList = m_pTransport->CreateDeviceList();
    if (hList == nullptr)
        return USB_STATUS_FAILURE;
    // Stays the answer when no instance both opens and carries the adapter's IDs.
    USBSTATUS status = USB_STATUS_NO_DEVICE;
    for (std::uint32_t nIndex = 0; nIndex < ADAPTER_MAX_INSTANCES; ++nIndex) {
        std::unique_ptr<IUsbHandle> pHandle = m_pTransport->CreateHandle();
        if (pHandle->OpenInstance(nIndex, hList) != USB_STATUS_SUCCESS)
            continue;
        std::uint8_t descriptor[USB_DEVICE_DESCRIPTOR_SIZE] = {};
        // A descriptor that cannot be read counts as no match, and the search goes on.
        const bool bAdapter = pHandle->QueryDeviceDescriptor(descriptor) == USB_STATUS_SUCCESS
            && DescriptorWord(descriptor, USB_DESCRIPTOR_VENDOR_OFFSET) == AdapterVendorId()
            && DescriptorWord(descriptor, USB_DESCRIPTOR_PRODUCT_OFFSET) == AdapterProductId();
        if (bAdapter) {
            // The first match decides: its Configure status is returned, good or bad, and later
            // instances are not tried.
            status = pHandle->Configure(0, 0, 0, ADAPTER_BLOCK_SIZE);
            if (status == USB_STATUS_SUCCESS)
                pHandle->Unconfigure();
        }
        // Reached for each instance that opened, match or not. The claim is given up first, then
        // the handle closed, and the list destroyed only after the loop.
        pHandle->CloseInstance();
        if (bAdapter)
            break;
    }
    m_pTransport->DestroyDeviceList(hList);
    return status;
}

// line must have room for 16 bytes. Preamble and read go in one sequence, and a CUsbException from
// opening or running becomes false, without its reason.
bool CAdapterSetupProbe::ReadRomLine(std::uint8_t line[16])
{
    CUsbController controller(m_pTransport);
    try {
        controller.Open();
        CCommandSequence sequence;
        AddAccessPreamble(sequence);
        sequence.Read(0x80000, line, 16);
        controller.RunSequence(sequence);
    } catch (const CUsbException&) {
        return false;
    }
    return true;
}

bool CAdapterSetupProbe::IsUsbIpBus(std::uint8_t nBus)
{
    return m_facts.IsUsbIpBus(nBus);
}

SUdevRuleState CAdapterSetupProbe::UdevRule()
{
    return m_facts.UdevRule(QStringLiteral(PALOMIR_UDEV_RULE_NAME), AdapterVendorId(), AdapterProductId());
}

SSeatState CAdapterSetupProbe::Seat()
{
    return m_facts.SessionSeat();
}

SNodeHolders CAdapterSetupProbe::Holders(std::uint8_t nBus, std::uint8_t nAddress)
{
    return m_facts.Holders(nBus, nAddress, QCoreApplication::applicationPid());
}
