/*
 * Shows the find results in a list that is created on demand and turns a chosen row into a GoTo
 * signal with its byte range. Showing the pane, List and CopyRows each go through Build, which
 * does its work once. The rows stay in the results model, which this class reads but does not own
 * through a parent link.
 */
#include "app/ResultsDock.h"

#include "views/FindResults.h"
#include "views/HexViewBase.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QShowEvent>
#include <QTreeView>

#include <algorithm>

CResultsDock::CResultsDock(CFindResults* pResults, QWidget* pParent)
    : QDockWidget(tr("Results"), pParent), m_pResults(pResults)
{
    setObjectName(QStringLiteral("resultsDock"));
}

void CResultsDock::showEvent(QShowEvent* pEvent)
{
    Build();
    QDockWidget::showEvent(pEvent);
}

QTreeView* CResultsDock::List()
{
    // Building here as well means callers get a list even if the pane was never shown.
    Build();
    return m_pList;
}

void CResultsDock::Build()
{
    if (m_pList != nullptr)
        return;
    m_pList = new QTreeView(this);
    m_pList->setModel(m_pResults);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setFont(CreateViewFont());
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CResultsDock::ShowContextMenu);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { Activate(index.row()); });
    // Return on a row goes there as a double-click does.
    connect(m_pList, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { Activate(index.row()); });
    // The shortcut works only while the list itself has the focus, leaving Copy in other widgets
    // alone.
    auto* pCopy = new QShortcut(QKeySequence::Copy, m_pList, this, &CResultsDock::CopyRows, Qt::WidgetShortcut);
    Q_UNUSED(pCopy);
    setWidget(m_pList);
}

void CResultsDock::CopyRows()
{
    Build();
    QList<int> rows;
    const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        rows << index.row();
    // The selection need not come in row order; sorting makes the copied text follow the list.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(m_pResults->Lines(rows));
}

void CResultsDock::Activate(int nRow)
{
    // A row number outside the present results is ignored.
    if (nRow < 0 || nRow >= m_pResults->Count())
        return;
    const SFindResultRow& row = m_pResults->Row(nRow);
    // The last byte is inclusive: address 0x100 with length 4 gives 0x100 to 0x103. A length of 0
    // counts as 1, so the end never falls before the start.
    emit GoTo(row.nAddress, row.nAddress + std::max<std::uint32_t>(1, row.nLength) - 1);
}

void CResultsDock::ShowContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* pCopy = menu.addAction(tr("&Copy"), this, &CResultsDock::CopyRows);
    pCopy->setShortcut(QKeySequence::Copy);  // shown only: the list's own shortcut handles the key
    pCopy->setEnabled(m_pResults->Count() > 0);
    menu.exec(m_pList->viewport()->mapToGlobal(pos));
}
