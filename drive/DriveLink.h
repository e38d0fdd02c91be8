#pragma once
// The adapter link as the drive side sees it: the slot the link's owner installs controllers
// in, and where the link's reports go. The user-interface side (views, the write bar, the
// dialogs) holds one and takes the controller anew for each operation; a worker's job is
// given the slot and keeps the controller it started with.

#include "drive/DriveMemory.h"
#include "drive/WorkerSink.h"
#include "usb/SharedController.h"

class CDriveLink
{
public:
    // No adapter link: every operation fails as on a lost link, and nobody hears of it.
    CDriveLink() : m_pSlot(std::make_shared<CSharedController>()) {}
    CDriveLink(SharedControllerPtr pSlot, WorkerSinkPtr pReports)
        : m_pSlot(pSlot ? std::move(pSlot) : std::make_shared<CSharedController>()), m_pReports(std::move(pReports))
    {
    }

    // Drive memory on the controller in the slot now.
    CDriveMemory Memory() const { return CDriveMemory(m_pSlot->Get(), m_pSlot, m_pReports); }

    const SharedControllerPtr& Slot() const { return m_pSlot; }
    // Status codes, progress, disconnection and notes; may be null.
    const WorkerSinkPtr& Reports() const { return m_pReports; }

private:
    SharedControllerPtr m_pSlot;
    WorkerSinkPtr m_pReports;
};
