#pragma once
// The "Results" pane: what "Find all" found, one match a row (address, bytes, label,
// context). A double-click goes there; Copy (its context menu, Ctrl+C) puts the selected
// rows, or all of them, on the clipboard as text.

#include <QDockWidget>

#include <cstdint>

class CFindResults;
class QTreeView;

class CResultsDock : public QDockWidget
{
    Q_OBJECT

public:
    CResultsDock(CFindResults* pResults, QWidget* pParent);

    QTreeView* List();
    void CopyRows();

signals:
    // A row was chosen: its match, first to last byte.
    void GoTo(quint32 nFirst, quint32 nLast);

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    // The list is built when the pane is first shown: a pane that stays hidden costs no
    // start-up time.
    void Build();
    void ShowContextMenu(const QPoint& pos);
    void Activate(int nRow);

    CFindResults* m_pResults;
    QTreeView* m_pList = nullptr;
};
