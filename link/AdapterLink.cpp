#include "link/AdapterLink.h"

#include "platform/Logging.h"
#include "platform/RegisteredMessages.h"
#include "usb/UsbException.h"

CAdapterLink::CAdapterLink(STransportSetup setup) : m_setup(std::move(setup))
{
}

CAdapterLink::~CAdapterLink()
{
    // Only the watching ends by itself: closing and saving are the owner's decision (a run
    // refused before it touched the adapter saves nothing).
    if (m_pHotplug)
        m_pHotplug->Stop();
}

bool CAdapterLink::StartHotplug(HWND hReportTo)
{
    m_pHotplug = CreateHotplugMonitor(m_setup);
    if (!m_pHotplug || !m_pHotplug->Start(hReportTo)) {
        m_pHotplug.reset();
        return false;
    }
    return true;
}

UsbControllerPtr CAdapterLink::Connect(EFailure failure, HWND hReportTo)
{
    auto pController = std::make_shared<CUsbController>();
    if (UsbControllerPtr pOld = g_pUsbController.Exchange(pController))
        pOld->Close();
    try {
        pController->Open();
        qCDebug(lcLink, "connect: open");
        m_nLastConnectStatus = USB_STATUS_SUCCESS;
        return pController;
    } catch (const CUsbException& e) {
        qCDebug(lcLink, "connect: %s", e.what());
        m_nLastConnectStatus = e.Status() != USB_STATUS_SUCCESS ? e.Status() : USB_STATUS_FAILURE;
    }
    if (failure == EFailure::Reported)
        ReportUsbFailure(pController.get(), hReportTo);
    else
        pController->Close();
    return nullptr;
}

CAdapterLink::EDeviceChange CAdapterLink::OnDeviceChange(WPARAM nEvent, LPARAM nDeviceType, HWND hReportTo)
{
    // Only the adapter's interface counts; other devices' events change nothing.
    if (nDeviceType != static_cast<LPARAM>(DBT_DEVTYP_DEVICEINTERFACE))
        return EDeviceChange::Ignored;
    if (nEvent == DBT_DEVICEARRIVAL) {
        qCDebug(lcLink, "device change: adapter arrived");
        return Connect(EFailure::Reported, hReportTo) ? EDeviceChange::Connected : EDeviceChange::ConnectFailed;
    }
    if (nEvent == DBT_DEVICEREMOVECOMPLETE) {
        qCDebug(lcLink, "device change: adapter removed");
        if (UsbControllerPtr pController = g_pUsbController.Get())
            pController->Close();
        PostMessage(hReportTo, UWM_SET_DISCONNECTED, 0, 0);
        return EDeviceChange::Removed;
    }
    return EDeviceChange::Ignored;
}

bool CAdapterLink::Release()
{
    if (m_bReleased)
        return m_bSaved;
    m_bReleased = true;
    if (m_pHotplug) {
        m_pHotplug->Stop();
        m_pHotplug.reset();
    }
    // The link closes before the simulated memory is saved, so no command lands after it.
    if (UsbControllerPtr pController = g_pUsbController.Exchange(nullptr))
        pController->Close();
    m_bSaved = SaveSimulatorState(m_setup, &m_saveProblems);
    return m_bSaved;
}
