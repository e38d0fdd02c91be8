#pragma once
// Transport statuses: 0 is success, anything else a failure, two of them with a meaning of
// their own.

#include <cstdint>

using USBSTATUS = std::uint32_t;

constexpr USBSTATUS USB_STATUS_SUCCESS = 0;
constexpr USBSTATUS USB_STATUS_OVERFLOW = 0xE000000C;   // buffer overrun; accepted on reads
constexpr USBSTATUS USB_STATUS_TIMEOUT = 0xE000100C;    // transfer cancelled after its time-out
constexpr USBSTATUS USB_STATUS_FAILURE = 0xE0001000;    // generic failure
constexpr USBSTATUS USB_STATUS_NO_DEVICE = 0xE0001001;  // the device is gone or the index is empty
constexpr USBSTATUS USB_STATUS_ACCESS = 0xE0001002;     // no permission to open the device
constexpr USBSTATUS USB_STATUS_BUSY = 0xE0001003;       // handle already open, or device claimed
