#pragma once
// The adapter link failed. Every catcher reports status 150 to the user; the exception keeps
// what caused it, for the log and the trace.

#include "usb/UsbStatus.h"

#include <QString>

#include <cstdint>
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
    // The failed transfer's number on its link, counted from 1 since the link opened; 0 when
    // no transfer was made (not open, latched).
    std::uint32_t Transfer() const { return m_nTransfer; }
    void SetTransfer(std::uint32_t nTransfer) { m_nTransfer = nTransfer; }
    const char* what() const noexcept override;
    // For the user: "transfer 40 timed out", "no adapter connected".
    QString Description() const;

private:
    EReason m_reason;
    USBSTATUS m_status = USB_STATUS_SUCCESS;
    std::uint32_t m_nTransfer = 0;
};
