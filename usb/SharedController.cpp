#include "usb/SharedController.h"

#include "platform/Logging.h"
#include "platform/RegisteredMessages.h"
#include "platform/StatusCodes.h"
#include "usb/UsbException.h"

CSharedController g_pUsbController;

bool CloseFailedLink(CUsbController* pController)
{
    qCDebug(lcLink, "link failed: closing it, reporting Usb error");
    if (pController != nullptr)
        pController->Close();
    // A worker whose link was replaced by a reconnect fails on the old one; the frame's link
    // is the new one, and the indicator must keep showing its state.
    const UsbControllerPtr pCurrent = g_pUsbController.Get();
    return pController == nullptr || pCurrent == nullptr || pCurrent.get() == pController;
}

void ReportUsbFailure(CUsbController* pController, std::uint64_t hMainWnd)
{
    const bool bReportDisconnection = CloseFailedLink(pController);
    PostMessage(hMainWnd, UWM_SET_ERROR, STATUS_USB_ERROR, 0);
    if (bReportDisconnection)
        PostMessage(hMainWnd, UWM_SET_DISCONNECTED, 0, 0);
}

bool RunOnLink(const UsbControllerPtr& pController, HWND hReportTo,
               const std::function<void(CUsbController& controller)>& operation)
{
    try {
        if (!pController)
            throw CUsbException(CUsbException::EReason::NotOpen);
        operation(*pController);
        return true;
    } catch (const CUsbException& e) {
        qCDebug(lcLink, "%s", e.what());
    }
    ReportUsbFailure(pController.get(), hReportTo);
    return false;
}
