#include "usb/SharedController.h"

#include "platform/Logging.h"
#include "platform/RegisteredMessages.h"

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
    PostMessage(hMainWnd, UWM_SET_ERROR, 150, 0);
    if (bReportDisconnection)
        PostMessage(hMainWnd, UWM_SET_DISCONNECTED, 0, 0);
}
