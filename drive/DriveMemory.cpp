/*
 * Runs short reads and writes of drive memory on the one controller given at construction. Read
 * catches its own USB failure so that it can still return the bytes that arrived, while the writes
 * and WithPreamble go through RunOnLink and return its result. The slot and the reporter serve
 * only to report failures.
 */
#include "drive/DriveMemory.h"

#include "drive/AccessPreamble.h"
#include "drive/DriveWrite.h"
#include "usb/CommandSequence.h"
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
    // Carries the failure out of the block below, so that ReportFailure runs after the
    // controller's lock is released.
    CUsbException cause;
    {
        auto lock = m_pController->Lock();
        if (!m_pController->IsOpen())
            return 0;
        // One queued sequence: the preamble and every block. A failure costs only the
        // blocks from the failing one on.
        CCommandSequence sequence;
        AddAccessPreamble(sequence);
        sequence.Read(nAddress, pBuffer, nCount);
        std::uint32_t nStepsDone = 0;
        try {
            m_pController->RunSequence(sequence, nStepsDone);
            return nCount;
        } catch (const CUsbException& e) {
            cause = e;
        }
        // nStepsDone also counts the steps AddAccessPreamble queued, so only finished steps of
        // kind Read add their width: two finished reads of 64 bytes give 128.
        for (std::uint32_t i = 0; i < nStepsDone; ++i) {
            const CCommandSequence::SStep& step = sequence.Steps()[i];
            if (step.kind == CCommandSequence::EKind::Read)
                nRead += step.nWidth;
        }
    }
    ReportFailure(cause);
    return nRead;
}

bool CDriveMemory::WriteByte(std::uint32_t nAddress, std::uint8_t byValue) const
{
    return RunOnLink(m_pController, m_pSlot.get(), m_pReporter.get(), [&](CUsbController& controller) {
        CCommandSequence sequence;
        // Queued ahead of the byte, so one RunSequence call carries both.
        AddAccessPreamble(sequence);
        sequence.Write(nAddress, byValue, BYTE_WIDTH);
        controller.RunSequence(sequence);
    });
}

bool CDriveMemory::Write(const SDriveWrite& write) const
{
    return RunOnLink(m_pController, m_pSlot.get(), m_pReporter.get(), [&](CUsbController& controller) {
        // No preamble is added here, unlike in WriteByte.
        controller.WriteMemory(write.nAddress, write.nValue, write.nWidth);
    });
}

bool CDriveMemory::WithPreamble(const Access& access) const
{
    return RunOnLink(m_pController, m_pSlot.get(), m_pReporter.get(), [&](CUsbController& controller) {
        // Taken before the preamble and handed on to access, so that no other thread's command
        // comes between the two while it is held.
        Lock lock = controller.Lock();
        SendAccessPreamble(controller);
        access(controller, lock);
    });
}
