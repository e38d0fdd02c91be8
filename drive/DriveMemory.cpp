#include "drive/DriveMemory.h"

#include "drive/AccessPreamble.h"
#include "drive/DriveWrite.h"
#include "usb/UsbException.h"

#include <algorithm>

namespace {

constexpr unsigned BYTE_WIDTH = 1;

} // namespace

CDriveMemory::CDriveMemory(UsbControllerPtr pController, HWND hReportTo)
    : m_pController(std::move(pController)), m_hReportTo(hReportTo)
{
}

CDriveMemory CDriveMemory::Current(HWND hReportTo)
{
    return CDriveMemory(g_pUsbController.Get(), hReportTo);
}

void CDriveMemory::ReportFailure() const
{
    ReportUsbFailure(m_pController.get(), m_hReportTo);
}

std::uint32_t CDriveMemory::Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) const
{
    if (!m_pController)
        return 0;
    std::uint32_t nRead = 0;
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
        } catch (const CUsbException&) {
        }
    }
    ReportFailure();
    return nRead;
}

bool CDriveMemory::WriteByte(std::uint32_t nAddress, std::uint8_t byValue) const
{
    if (m_pController) {
        auto lock = m_pController->Lock();
        try {
            SendAccessPreamble(*m_pController);
            m_pController->WriteMemory(nAddress, byValue, BYTE_WIDTH);
            return true;
        } catch (const CUsbException&) {
        }
    }
    ReportFailure();
    return false;
}

bool CDriveMemory::Write(const SDriveWrite& write) const
{
    try {
        if (!m_pController)
            throw CUsbException();
        m_pController->WriteMemory(write.nAddress, write.nValue, write.nWidth);
        return true;
    } catch (const CUsbException&) {
    }
    ReportFailure();
    return false;
}

bool CDriveMemory::WithPreamble(const Access& access) const
{
    try {
        if (!m_pController)
            throw CUsbException();
        Lock lock = m_pController->Lock();
        SendAccessPreamble(*m_pController);
        access(*m_pController, lock);
        return true;
    } catch (const CUsbException&) {
    }
    ReportFailure();
    return false;
}
