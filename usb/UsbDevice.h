/*
 * Each call goes straight to the one IUsbHandle that the constructor obtains and this object owns,
 * so open and configured state live in that handle, not here.
 */
#pragma once
// A handle for the control requests to one device instance.

#include "usb/UsbTransport.h"

class CUsbDevice
{
public:
    // The transport is used only for this call. The methods use the handle without a null test, so
    // CreateHandle() must return one.
    explicit CUsbDevice(IUsbTransport& transport) : m_pHandle(transport.CreateHandle()) {}

    USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) { return m_pHandle->OpenInstance(nIndex, hList); }
    void CloseInstance() { m_pHandle->CloseInstance(); }
    USBSTATUS QueryDeviceDescriptor(std::uint8_t descriptor[USB_DEVICE_DESCRIPTOR_SIZE]) { return m_pHandle->QueryDeviceDescriptor(descriptor); }
    USBSTATUS RequestReset() { return m_pHandle->RequestReset(); }
    USBSTATUS Configure(std::uint32_t nConfigIndex, std::uint32_t nInterface, std::uint32_t nAltSetting,
                        std::uint32_t nMaxTransfer)
    {
        return m_pHandle->Configure(nConfigIndex, nInterface, nAltSetting, nMaxTransfer);
    }
    USBSTATUS Unconfigure() { return m_pHandle->Unconfigure(); }

private:
    std::unique_ptr<IUsbHandle> m_pHandle;
};
