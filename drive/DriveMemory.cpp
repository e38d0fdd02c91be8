#include "drive/DriveMemory.h"

#include "drive/AccessPreamble.h"
#include "drive/DriveWrite.h"
#include "usb/UsbException.h"

#include <algorithm>

namespace {

constexpr unsigned BYTE_WIDTH = 1;

} // namespace

CDriveMemory::CDriveMemory(UsbControllerPtr pController, SharedControllerPtr pSlot, LinkReporterPtr pReporter)
    : m_pController(std::move(pController)), m_pSlot(std::move(pSlot)), m_pReporter(std::move(pReporter))
{
}

void CDriveMemory::ReportFailure(const CUsbException& cause) const
{
    ReportUsbFailure(m_pController.get(), m_pSlot.get(), m_pReporter.get(), &cause);
}

std::uint32_t CDriveMemory::Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) const
{
    if (!m_pController)
        return 0;
    std::uint32_t nRead = 0;
    CUsbException cause;
    {
        auto lock = m_pController->Lock();
        if (!m_pController->IsOpen())
            return 0;
        try {
            SendAccessPreamble(*m_pController);
            // Block by block, as the adapter answers anyway: a failure then costs only the
            // blocks from the failing one on.
            while (nRead < nCount) {
                const std::uint32_t n = std::min(nCount - nRead, ADAPTER_BLOCK_SIZE);
                m_pController->ReadMemory(nAddress + nRead, pBuffer + nRead, n);
                nRead += n;
            }
            return nRead;
        } catch (const CUsbException& e) {
            cause = e;
        }
    }
    ReportFailure(cause);
    return nRead;
}

bool CDriveMemory::WriteByte(std::uint32_t nAddress, std::uint8_t byValue) const
{
    return RunOnLink(m_pController, m_pSlot.get(), m_pReporter.get(), [&](CUsbController& controller) {
        auto lock = controller.Lock();
        SendAccessPreamble(controller);
        controller.WriteMemory(nAddress, byValue, BYTE_WIDTH);
    });
}

bool CDriveMemory::Write(const SDriveWrite& write) const
{
    return RunOnLink(m_pController, m_pSlot.get(), m_pReporter.get(), [&](CUsbController& controller) {
        controller.WriteMemory(write.nAddress, write.nValue, write.nWidth);
    });
}

bool CDriveMemory::WithPreamble(const Access& access) const
{
    return RunOnLink(m_pController, m_pSlot.get(), m_pReporter.get(), [&](CUsbController& controller) {
        Lock lock = controller.Lock();
        SendAccessPreamble(controller);
        access(controller, lock);
    });
}
