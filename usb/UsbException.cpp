#include "usb/UsbException.h"

const char* CUsbException::what() const noexcept
{
    switch (m_reason) {
    case EReason::NotOpen: return "USB link failure: the link is not open";
    case EReason::Latched: return "USB link failure: an earlier transfer failed";
    case EReason::BadLength: return "USB link failure: a transfer moved the wrong number of bytes";
    case EReason::Transfer: break;
    }
    switch (m_status) {
    case USB_STATUS_TIMEOUT: return "USB link failure: time-out";
    case USB_STATUS_NO_DEVICE: return "USB link failure: device gone";
    case USB_STATUS_ACCESS: return "USB link failure: no permission";
    case USB_STATUS_BUSY: return "USB link failure: device busy";
    default: return "USB link failure: transfer failed";
    }
}
