/*
 * Makes one hex view per memory region of the drive: each constructor hands its base class a live
 * byte source over that region's window, and CreateRegionView picks the class from a template id.
 */
#include "views/RegionViews.h"

#include "drive/DriveMemory.h"
#include "drive/MemoryMap.h"
#include "views/LiveDriveSource.h"

#include <QPointer>

namespace {

// The drive's window, read through the controller in the view's link at each access; failures
// go to the link's reports.
std::shared_ptr<CByteSource> LiveWindow(CHexViewBase* pView, const SMemoryWindow& window)
{
    // The source keeps this lambda and is itself shared, so it can outlast the view. The guarded
    // pointer turns null when the view is destroyed, and the lambda then falls back to a
    // default-built link.
    QPointer<CHexViewBase> pReporter(pView);
    return std::make_shared<CLiveDriveSource>(window.nFirst, window.nLast + 1, [pReporter] {
        return pReporter ? pReporter->DriveLink().Memory() : CDriveLink().Memory();
    });
}

} // namespace

CHexViewRom::CHexViewRom(QWidget* pParent) : CHexViewBase(pParent)
{
    SetSource(LiveWindow(this, WINDOW_ROM));
}

CHexViewRamInt::CHexViewRamInt(QWidget* pParent) : CHexViewBase(pParent)
{
    SetSource(LiveWindow(this, WINDOW_RAM_INTERNAL));
}

CHexViewRamExt::CHexViewRamExt(QWidget* pParent) : CHexViewBase(pParent)
{
    SetSource(LiveWindow(this, WINDOW_RAM_EXTERNAL));
}

CHexViewBase* CreateRegionView(unsigned nTemplateId, QWidget* pParent)
{
    switch (nTemplateId) {
    case IDR_ROM_VIEW:
        return new CHexViewRom(pParent);
    case IDR_RAM_INTERNAL_VIEW:
        return new CHexViewRamInt(pParent);
    case IDR_RAM_EXTERNAL_VIEW:
        return new CHexViewRamExt(pParent);
    default:
        return nullptr;
    }
}
