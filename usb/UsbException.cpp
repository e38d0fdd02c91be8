/*
 * Turns a link failure into text: a fixed English string from what() and a translated sentence for
 * the user from Description(). Both look at the reason first and turn to the transport status only
 * for EReason::Transfer, since the other reasons explain themselves.
 */
#include "usb/UsbException.h"

#include <QCoreApplication>

// Returns only string literals, so nothing is allocated, nothing can throw and the pointer
// outlives the exception. The transfer number is left to Description().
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

QString CUsbException::Description() const
{
    // The strings are looked up at run time in the "Reasons" context; one without a translation
    // comes back in English.
    auto tr = [](const char* pszText) { return QCoreApplication::translate("Reasons", pszText); };
    switch (m_reason) {
    case EReason::NotOpen: return tr("no adapter connected");
    case EReason::Latched: return tr("an earlier transfer failed; reconnect the adapter");
    case EReason::BadLength: return tr("transfer %1 moved the wrong number of bytes").arg(m_nTransfer);
    case EReason::Transfer: break;
    }
    // FromStatus() leaves the number at 0, so a failed transfer reads as a failed opening until
    // SetTransfer() is called.
    if (m_nTransfer == 0) {
        // Opening the link failed: no transfer was made.
        switch (m_status) {
        case USB_STATUS_NO_DEVICE: return tr("no adapter found");
        case USB_STATUS_ACCESS: return tr("no permission to open the adapter");
        case USB_STATUS_BUSY: return tr("the adapter is in use by another program");
        default: return tr("the adapter could not be opened (status %1)").arg(QString::asprintf("0x%08X", m_status));
        }
    }
    switch (m_status) {
    case USB_STATUS_TIMEOUT: return tr("transfer %1 timed out").arg(m_nTransfer);
    case USB_STATUS_NO_DEVICE: return tr("transfer %1 failed (adapter gone)").arg(m_nTransfer);
    case USB_STATUS_ACCESS: return tr("transfer %1 failed (no permission)").arg(m_nTransfer);
    case USB_STATUS_BUSY: return tr("transfer %1 failed (adapter busy)").arg(m_nTransfer);
    // The first arg() fills %1 with the number, the second %2 with the status, so
    // USB_STATUS_FAILURE at transfer 40 gives "transfer 40 failed (status 0xE0001000)".
    default: return tr("transfer %1 failed (status %2)").arg(m_nTransfer).arg(QString::asprintf("0x%08X", m_status));
    }
}
