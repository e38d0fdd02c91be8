#pragma once
// The "Snapshots" pane: the session's snapshots (name, region, range, time), the name edited
// in place (F2 or a double-click on it). From a row: open it in a view of its own, compare
// the active window with it, save it to a file, delete it; Return opens it. While a snapshot
// is read, "Cancel" stops the read.

#include <QDockWidget>

class CSnapshotList;
class QPushButton;
class QTreeView;

class CSnapshotsDock : public QDockWidget
{
    Q_OBJECT

public:
    CSnapshotsDock(CSnapshotList* pList, QWidget* pParent);

    QTreeView* List() const { return m_pList; }
    // The row the commands act on: the current one, or -1.
    int CurrentRow() const;
    // A snapshot read runs: only "Cancel" stops it.
    void SetBusy(bool bBusy);
    QPushButton* CancelButton() const { return m_pCancel; }

signals:
    void OpenRequested(int nRow);
    void CompareRequested(int nRow);
    void SaveRequested(int nRow);
    void DeleteRequested(int nRow);
    void CancelRequested();

private:
    void ShowContextMenu(const QPoint& pos);
    void UpdateButtons();

    CSnapshotList* m_pSnapshots;
    QTreeView* m_pList;
    QPushButton* m_pOpen;
    QPushButton* m_pCompare;
    QPushButton* m_pSave;
    QPushButton* m_pDelete;
    QPushButton* m_pCancel;
};
