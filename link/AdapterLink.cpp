#include "link/AdapterLink.h"

#include "platform/Logging.h"
#include "usb/UsbException.h"

CAdapterLink::CAdapterLink(STransportSetup setup) : m_setup(std::move(setup))
{
    // A setup that names a simulated bus and no transport runs on the bus itself.
    if (!m_setup.pTransport && m_setup.pSimBus)
        m_setup.pTransport = m_setup.pSimBus;
    if (!m_setup.pTransport)
        m_setup.pTransport = NoUsbTransport();
}

CAdapterLink::~CAdapterLink()
{
    // Only the watching ends by itself: closing and saving are the owner's decision (a run
    // refused before it touched the adapter saves nothing).
    if (m_pHotplug)
        m_pHotplug->Stop();
}

bool CAdapterLink::StartHotplug(HotplugCallback callback)
{
    m_pHotplug = CreateHotplugMonitor(m_setup);
    if (!m_pHotplug || !m_pHotplug->Start(std::move(callback))) {
        m_pHotplug.reset();
        return false;
    }
    return true;
}

UsbControllerPtr CAdapterLink::Connect(EFailure failure, ILinkReporter* pReporter)
{
    auto pController = std::make_shared<CUsbController>(m_setup.pTransport, m_setup.nQueueDepth);
    if (UsbControllerPtr pOld = m_pSlot->Exchange(pController))
        pOld->Close();
    CUsbException cause;
    try {
        pController->Open();
        qCDebug(lcLink, "connect: open");
        m_nLastConnectStatus = USB_STATUS_SUCCESS;
        return pController;
    } catch (const CUsbException& e) {
        qCDebug(lcLink, "connect: %s", e.what());
        m_nLastConnectStatus = e.Status() != USB_STATUS_SUCCESS ? e.Status() : USB_STATUS_FAILURE;
        cause = e;
    }
    if (failure == EFailure::Reported)
        ReportUsbFailure(pController.get(), m_pSlot.get(), pReporter, &cause);
    else
        pController->Close();
    return nullptr;
}

CAdapterLink::EDeviceChange CAdapterLink::OnDeviceChange(EHotplugEvent event, bool bAdapter, ILinkReporter* pReporter)
{
    // Only the adapter's interface counts; other devices' events change nothing.
    if (!bAdapter)
        return EDeviceChange::Ignored;
    if (event == EHotplugEvent::Arrived) {
        qCDebug(lcLink, "device change: adapter arrived");
        if (!Connect(EFailure::Reported, pReporter))
            return EDeviceChange::ConnectFailed;
        if (pReporter != nullptr)
            pReporter->Connected();
        return EDeviceChange::Connected;
    }
    qCDebug(lcLink, "device change: adapter removed");
    if (UsbControllerPtr pController = m_pSlot->Get())
        pController->Close();
    if (pReporter != nullptr)
        pReporter->Disconnected();
    return EDeviceChange::Removed;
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
    if (UsbControllerPtr pController = m_pSlot->Exchange(nullptr))
        pController->Close();
    m_bSaved = SaveSimulatorState(m_setup, &m_saveProblems);
    return m_bSaved;
}
