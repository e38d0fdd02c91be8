#pragma once
// The "Log" pane: the activity log's lines, newest at the bottom, with Copy and Clear in its
// context menu. Hidden until View > Log or a click on the error pane opens it.

#include <QDockWidget>

class CActivityLog;
class QListView;

class CLogDock : public QDockWidget
{
    Q_OBJECT

public:
    CLogDock(CActivityLog* pLog, QWidget* pParent);

    QListView* List() const { return m_pList; }
    // The selected lines, or every line when none is selected, to the clipboard.
    void CopyLines();
    void ClearLog();

private:
    void ShowContextMenu(const QPoint& pos);

    CActivityLog* m_pLog;
    QListView* m_pList;
};
