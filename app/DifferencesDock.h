#pragma once
// The "Differences" pane: the runs where the compared window differs from its reference, one
// a row (start, length, reference bytes → drive bytes, label), following the window's
// repaints. A double-click or Return goes there; Copy (its context menu, Ctrl+C) puts the
// selected rows, or all, on the clipboard; "Stop comparing" ends the compare.

#include <QDockWidget>

#include <cstdint>

class CDifferencesModel;
class QLabel;
class QPushButton;
class QTreeView;

class CDifferencesDock : public QDockWidget
{
    Q_OBJECT

public:
    CDifferencesDock(CDifferencesModel* pModel, QWidget* pParent);

    QTreeView* List() const { return m_pList; }
    // What is compared with what, and how many bytes differ: the line over the list.
    QLabel* Summary() const { return m_pSummary; }
    void CopyRows();

signals:
    void GoTo(quint32 nAddress);
    void StopRequested();

private:
    void ShowContextMenu(const QPoint& pos);
    void UpdateSummary();

    CDifferencesModel* m_pModel;
    QTreeView* m_pList;
    QLabel* m_pSummary;
    QPushButton* m_pStop;
};
