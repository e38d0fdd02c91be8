#pragma once
// The three region views: the same hex view over the live drive's ROM, internal RAM and
// external RAM windows.

#include "views/HexViewBase.h"

class CHexViewRom : public CHexViewBase
{
    Q_OBJECT
public:
    explicit CHexViewRom(QWidget* pParent = nullptr);
};

class CHexViewRamInt : public CHexViewBase
{
    Q_OBJECT
public:
    explicit CHexViewRamInt(QWidget* pParent = nullptr);
};

class CHexViewRamExt : public CHexViewBase
{
    Q_OBJECT
public:
    explicit CHexViewRamExt(QWidget* pParent = nullptr);
};

// Document template ids of the three regions.
constexpr unsigned IDR_ROM_VIEW = 132;
constexpr unsigned IDR_RAM_INTERNAL_VIEW = 133;
constexpr unsigned IDR_RAM_EXTERNAL_VIEW = 134;

// The view for a document template id (132, 133, 134); null for any other id.
CHexViewBase* CreateRegionView(unsigned nTemplateId, QWidget* pParent);
