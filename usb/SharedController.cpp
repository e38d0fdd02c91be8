#include "usb/SharedController.h"

#include "platform/Logging.h"
#include "platform/StatusCodes.h"
#include "usb/UsbException.h"

void ReportUsbFailure(CUsbController* pController, const CSharedController* pSlot, ILinkReporter* pReporter,
                      const CUsbException* pCause)
{
    qCDebug(lcLink, "link failed: closing it, reporting Usb error");
    if (pController != nullptr)
        pController->Close();
    // A worker whose link was replaced by a reconnect fails on the old one; the owner's link
    // is the new one, and the indicator must keep showing its state.
    const UsbControllerPtr pCurrent = pSlot != nullptr ? pSlot->Get() : nullptr;
    const bool bReportDisconnection = pController == nullptr || pCurrent == nullptr || pCurrent.get() == pController;
    if (pReporter == nullptr)
        return;
    // Without a cause the link was never there: no controller, or none open.
    const QString strReason = pCause != nullptr ? pCause->Description() : CUsbException().Description();
    pReporter->Refused(SRefusal{STATUS_USB_ERROR, ERefusalField::None, strReason});
    if (bReportDisconnection)
        pReporter->Disconnected();
}

bool RunOnLink(const UsbControllerPtr& pController, const CSharedController* pSlot, ILinkReporter* pReporter,
               const std::function<void(CUsbController& controller)>& operation)
{
    try {
        if (!pController)
            throw CUsbException(CUsbException::EReason::NotOpen);
        operation(*pController);
        return true;
    } catch (const CUsbException& e) {
        qCDebug(lcLink, "%s", e.what());
        ReportUsbFailure(pController.get(), pSlot, pReporter, &e);
    }
    return false;
}
