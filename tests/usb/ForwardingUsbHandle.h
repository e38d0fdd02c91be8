#pragma once
// A USB handle that passes every call on to another one: the base of the test and benchmark
// transports that watch or time some calls and leave the rest alone.

#include "usb/UsbTransport.h"

#include <memory>

class CForwardingUsbHandle : public IUsbHandle
{
public:
    explicit CForwardingUsbHandle(std::unique_ptr<IUsbHandle> pInner) : m_pInner(std::move(pInner)) {}

    USBSTATUS OpenInstance(std::uint32_t n, HDEVLIST h) override { return m_pInner->OpenInstance(n, h); }
    void CloseInstance() override { m_pInner->CloseInstance(); }
    bool IsInstanceOpen() const override { return m_pInner->IsInstanceOpen(); }
    USBSTATUS QueryDeviceDescriptor(std::uint8_t d[USB_DEVICE_DESCRIPTOR_SIZE]) override
    {
        return m_pInner->QueryDeviceDescriptor(d);
    }
    USBSTATUS RequestReset() override { return m_pInner->RequestReset(); }
    USBSTATUS Configure(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) override
    {
        return m_pInner->Configure(a, b, c, d);
    }
    USBSTATUS Unconfigure() override { return m_pInner->Unconfigure(); }
    USBSTATUS BindEndpoint(std::uint8_t e) override { return m_pInner->BindEndpoint(e); }
    USBSTATUS UnbindEndpoint() override { return m_pInner->UnbindEndpoint(); }
    USBSTATUS BulkWrite(const void* p, std::uint32_t& n, std::uint32_t t) override { return m_pInner->BulkWrite(p, n, t); }
    USBSTATUS BulkRead(void* p, std::uint32_t& n, std::uint32_t t) override { return m_pInner->BulkRead(p, n, t); }
    // BulkWriteQueued stays IUsbHandle's: one BulkWrite of this handle at a time, so that a
    // subclass watching BulkWrite sees queued runs too. A subclass may pass it on instead.

protected:
    IUsbHandle& Inner() { return *m_pInner; }

private:
    std::unique_ptr<IUsbHandle> m_pInner;
};
