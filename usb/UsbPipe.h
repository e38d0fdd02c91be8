#pragma once
// A handle of its own on a device instance, bound to one bulk endpoint.

#include "usb/UsbTransport.h"

class CUsbPipe
{
public:
    explicit CUsbPipe(IUsbTransport& transport) : m_pHandle(transport.CreateHandle()) {}

    // Opens its own handle on the instance unless it has one, then binds the endpoint.
    USBSTATUS BindEndpoint(std::uint32_t nIndex, std::uint8_t nEndpoint, HDEVLIST hList)
    {
        if (!m_pHandle->IsInstanceOpen()) {
            USBSTATUS status = m_pHandle->OpenInstance(nIndex, hList);
            if (status != USB_STATUS_SUCCESS)
                return status;
        }
        return m_pHandle->BindEndpoint(nEndpoint);
    }
    USBSTATUS UnbindEndpoint() { return m_pHandle->UnbindEndpoint(); }
    void CloseInstance() { m_pHandle->CloseInstance(); }
    USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t nTimeoutMs)
    {
        return m_pHandle->BulkWrite(pData, nLength, nTimeoutMs);
    }
    USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs)
    {
        return m_pHandle->BulkRead(pBuffer, nLength, nTimeoutMs);
    }

    USBSTATUS BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                              std::uint32_t nTimeoutMs, std::uint32_t& nCompleted)
    {
        return m_pHandle->BulkWriteQueued(pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
    }

    // A mixed run: OUT transfers on this pipe, IN ones on inPipe.
    USBSTATUS BulkRunQueued(CUsbPipe& inPipe, SUsbTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                            std::uint32_t nTimeoutMs, std::uint32_t& nCompleted)
    {
        return m_pHandle->BulkRunQueued(*inPipe.m_pHandle, pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
    }

private:
    std::unique_ptr<IUsbHandle> m_pHandle;
};
