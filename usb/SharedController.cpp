#include "usb/SharedController.h"

#include "platform/Logging.h"
#include "platform/RegisteredMessages.h"

CSharedController g_pUsbController;

void ReportUsbFailure(CUsbController* pController, std::uint64_t hMainWnd)
{
    qCDebug(lcLink, "link failed: closing it, reporting Usb error");
    if (pController != nullptr)
        pController->Close();
    PostMessage(hMainWnd, UWM_SET_ERROR, 150, 0);
    PostMessage(hMainWnd, UWM_SET_DISCONNECTED, 0, 0);
}
