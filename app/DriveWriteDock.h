#pragma once
// The dock that holds the "Drive write" bar along the frame's top: docked, a gripper stands on
// its left; floating, it shows its caption instead.

#include <QDockWidget>

class CDriveWriteDlgBar;

class CDriveWriteDock : public QDockWidget
{
    Q_OBJECT

public:
    CDriveWriteDock(QWidget* pParent, int nCtrlId);

    CDriveWriteDlgBar* Bar() const { return m_pBar; }

private:
    CDriveWriteDlgBar* m_pBar = nullptr;
};
