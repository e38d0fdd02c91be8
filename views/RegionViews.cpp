#include "views/RegionViews.h"

#include "drive/MemoryMap.h"

CHexViewRom::CHexViewRom(QWidget* pParent) : CHexViewBase(pParent)
{
    SetRegion(WINDOW_ROM.nFirst, WINDOW_ROM.nLast + 1);
}

CHexViewRamInt::CHexViewRamInt(QWidget* pParent) : CHexViewBase(pParent)
{
    SetRegion(WINDOW_RAM_INTERNAL.nFirst, WINDOW_RAM_INTERNAL.nLast + 1);
}

CHexViewRamExt::CHexViewRamExt(QWidget* pParent) : CHexViewBase(pParent)
{
    SetRegion(WINDOW_RAM_EXTERNAL.nFirst, WINDOW_RAM_EXTERNAL.nLast + 1);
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
