#pragma once
// The "Labels" pane: the session's labels as a table (name, address, type, value as last read,
// comment) with a filter box. Double-click asks to go to a label; Delete removes the selected
// ones from the set; its context menu adds the selected ones to the watch list. Its widgets are made the first time it is shown: start-up pays nothing.

#include <QDockWidget>
#include <QString>

class CLabelsModel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

class CLabelsDock : public QDockWidget
{
    Q_OBJECT

public:
    CLabelsDock(CLabelsModel* pModel, QWidget* pParent);

    // Made on first show (or on the first call here).
    QTableView* Table();
    QLineEdit* FilterEdit();
    // The labels shown, by name, in the table's order.
    QStringList ShownNames();
    // Removes the selected labels from the set.
    void DeleteSelected();
    // The selected labels' names, in the table's order.
    QStringList SelectedNames() const;

signals:
    // Double-click on a label's row.
    void GotoRequested(const QString& strName);
    // "Watch" from the table's context menu, for each selected label.
    void WatchRequested(const QString& strName);

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Build();

    CLabelsModel* m_pModel;
    QSortFilterProxyModel* m_pFilter = nullptr;
    QTableView* m_pTable = nullptr;
    QLineEdit* m_pEditFilter = nullptr;
};
