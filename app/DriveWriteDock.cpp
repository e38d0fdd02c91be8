/*
 * Holds the drive write bar in a dock that may only stand at the top, and swaps its title as it
 * floats or docks.
 */
#include "app/DriveWriteDock.h"

#include "app/BarGripper.h"
#include "drive/DriveWriteDlgBar.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

CDriveWriteDock::CDriveWriteDock(QWidget* pParent, int nCtrlId) : QDockWidget(LoadString(IDS_DRIVE_WRITE_TITLE), pParent)
{
    setObjectName(QStringLiteral("driveWriteBar"));
    setProperty("ctrlId", nCtrlId);
    setAllowedAreas(Qt::TopDockWidgetArea);
    const DockWidgetFeatures features = DockWidgetMovable | DockWidgetFloatable | DockWidgetClosable;
    setFeatures(features | DockWidgetVerticalTitleBar);
    auto* pGripper = new CBarGripper(this);
    setTitleBarWidget(pGripper);
    // A null title widget brings back Qt's own caption. The gripper stays a child of the dock for
    // the next docking, so it has to be hidden and shown by hand.
    connect(this, &QDockWidget::topLevelChanged, this, [this, features, pGripper](bool bFloating) {
        setFeatures(bFloating ? features : features | DockWidgetVerticalTitleBar);
        setTitleBarWidget(bFloating ? nullptr : pGripper);
        pGripper->setVisible(!bFloating);
    });
    m_pBar = new CDriveWriteDlgBar(this);
    setWidget(m_pBar);
}
