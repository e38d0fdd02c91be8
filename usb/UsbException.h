#pragma once
// The adapter link failed. Every catcher reports status 150 to the user; the exception keeps
// what caused it, for the log and the trace.

#include "usb/UsbStatus.h"

#include <exception>

class CUsbException : public std::exception
{
public:
    enum class EReason
    {
        Transfer,     // a transfer returned Status()
        NotOpen,      // no link: never opened, closed, or no controller installed
        Latched,      // an earlier failure left the link unusable until it is reopened
        BadLength,    // a transfer moved nothing, more than asked, or less than a whole read
    };

    CUsbException() : m_reason(EReason::NotOpen) {}
    CUsbException(EReason reason, USBSTATUS status = USB_STATUS_SUCCESS) : m_reason(reason), m_status(status) {}
    static CUsbException FromStatus(USBSTATUS status) { return CUsbException(EReason::Transfer, status); }

    EReason Reason() const { return m_reason; }
    // The transport status of a failed transfer; USB_STATUS_SUCCESS for the other reasons.
    USBSTATUS Status() const { return m_status; }
    const char* what() const noexcept override;

private:
    EReason m_reason;
    USBSTATUS m_status = USB_STATUS_SUCCESS;
};
