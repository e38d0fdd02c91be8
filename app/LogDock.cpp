/*
 * Shows the activity log through a list view that uses the log itself as its model, so added lines
 * appear without any copying here. Copy and Clear both act on that shared log.
 */
#include "app/LogDock.h"

#include "drive/ActivityLog.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMenu>

#include <algorithm>

CLogDock::CLogDock(CActivityLog* pLog, QWidget* pParent)
    : QDockWidget(tr("Log"), pParent), m_pLog(pLog), m_pList(new QListView(this))
{
    // QMainWindow's saveState and restoreState identify a dock by this name; changing it loses the
    // saved place.
    setObjectName(QStringLiteral("logDock"));
    m_pList->setModel(m_pLog);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setUniformItemSizes(true);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CLogDock::ShowContextMenu);
    // The newest line stays in sight.
    connect(m_pLog, &QAbstractItemModel::rowsInserted, m_pList, [this] { m_pList->scrollToBottom(); });
    setWidget(m_pList);
}

void CLogDock::CopyLines()
{
    QList<int> rows;
    const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        rows << index.row();
    // The selection model may return rows in the order picked: 5 then 2 becomes 2, 5, as in the
    // log.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(m_pLog->Lines(rows));
}

void CLogDock::ClearLog()
{
    m_pLog->Clear();
}

void CLogDock::ShowContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* pCopy = menu.addAction(tr("&Copy"), this, &CLogDock::CopyLines);
    // Depends on the log's lines, not the selection, because Copy also works with nothing
    // selected.
    pCopy->setEnabled(m_pLog->Count() > 0);
    QAction* pClear = menu.addAction(tr("C&lear"), this, &CLogDock::ClearLog);
    pClear->setEnabled(m_pLog->Count() > 0);
    // For a scroll area the position arrives in viewport coordinates, hence the viewport's
    // mapping.
    menu.exec(m_pList->viewport()->mapToGlobal(pos));
}
