/*
 * Lists the snapshots and turns buttons, keys and menu choices into request signals that carry a
 * row number. It does not open, compare, save or delete anything itself; the receiver of the
 * signals does. Buttons and keys act on the view's current row, while the context menu acts on the
 * row under the pointer. Selection changes and removed rows lead to UpdateButtons, which keeps the
 * row buttons in step with CurrentRow.
 */
#include "app/SnapshotsDock.h"

#include "views/SnapshotList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

CSnapshotsDock::CSnapshotsDock(CSnapshotList* pList, QWidget* pParent)
    : QDockWidget(tr("Snapshots"), pParent), m_pSnapshots(pList), m_pList(new QTreeView(this))
{
    setObjectName(QStringLiteral("snapshotsDock"));
    auto* pBody = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pBody);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pList->setModel(pList);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CSnapshotsDock::ShowContextMenu);
    // Return opens; a double-click edits the name, and opens from the other columns.
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != CSnapshotList::ColName)
            emit OpenRequested(index.row());
    });
    // Return and the keypad's Enter are separate keys in Qt, so each gets its own shortcut. They
    // fire only while the list itself has the focus; during a rename the focus is in the editor,
    // and Return ends the edit instead of opening the snapshot.
    for (const int nKey : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* pOpen = new QShortcut(QKeySequence(nKey), m_pList, nullptr, nullptr, Qt::WidgetShortcut);
        connect(pOpen, &QShortcut::activated, this, [this] {
            // A key can be pressed with no current row, so the shortcuts check for one before they
            // send a signal.
            if (CurrentRow() >= 0)
                emit OpenRequested(CurrentRow());
        });
    }
    auto* pDelete = new QShortcut(QKeySequence::Delete, m_pList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pDelete, &QShortcut::activated, this, [this] {
        if (CurrentRow() >= 0)
            emit DeleteRequested(CurrentRow());
    });
    pLayout->addWidget(m_pList, 1);

    auto* pButtons = new QHBoxLayout;
    m_pOpen = new QPushButton(tr("&Open"), pBody);
    m_pCompare = new QPushButton(tr("Co&mpare"), pBody);
    m_pSave = new QPushButton(tr("&Save\u2026"), pBody);
    m_pDelete = new QPushButton(tr("&Delete"), pBody);
    m_pCancel = new QPushButton(tr("Cancel"), pBody);
    m_pCancel->setEnabled(false);
    for (QPushButton* pButton : {m_pOpen, m_pCompare, m_pSave, m_pDelete, m_pCancel})
        pButtons->addWidget(pButton);
    pButtons->addStretch(1);
    pLayout->addLayout(pButtons);
    // The four row buttons send CurrentRow() without a check, because UpdateButtons disables them
    // when it is -1.
    connect(m_pOpen, &QPushButton::clicked, this, [this] { emit OpenRequested(CurrentRow()); });
    connect(m_pCompare, &QPushButton::clicked, this, [this] { emit CompareRequested(CurrentRow()); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { emit SaveRequested(CurrentRow()); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { emit DeleteRequested(CurrentRow()); });
    connect(m_pCancel, &QPushButton::clicked, this, &CSnapshotsDock::CancelRequested);
    // setModel gives the view a new selection model, so this connection has to be made after it.
    connect(m_pList->selectionModel(), &QItemSelectionModel::currentChanged, this, &CSnapshotsDock::UpdateButtons);
    connect(pList, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int nFirst, int) {
        // A new snapshot becomes the current row, so the commands apply to it at once. If several
        // rows arrive together, the first is taken.
        m_pList->setCurrentIndex(m_pSnapshots->index(nFirst, 0));
    });
    // The view moves its current row before the rows leave the model, so the buttons are worked
    // out again once the count is final.
    connect(pList, &QAbstractItemModel::rowsRemoved, this, &CSnapshotsDock::UpdateButtons);
    setWidget(pBody);
    UpdateButtons();
}

int CSnapshotsDock::CurrentRow() const
{
    const QModelIndex index = m_pList->currentIndex();
    // The check against Count() keeps a stale index from being handed out as a usable row.
    return index.isValid() && index.row() < m_pSnapshots->Count() ? index.row() : -1;
}

// Only Cancel follows the busy state; the other buttons go on depending on the current row alone.
void CSnapshotsDock::SetBusy(bool bBusy)
{
    m_pCancel->setEnabled(bBusy);
    UpdateButtons();
}

void CSnapshotsDock::UpdateButtons()
{
    const bool bRow = CurrentRow() >= 0;
    for (QPushButton* pButton : {m_pOpen, m_pCompare, m_pSave, m_pDelete})
        pButton->setEnabled(bRow);
}

void CSnapshotsDock::ShowContextMenu(const QPoint& pos)
{
    // A click below the last row gives an invalid index, whose row is -1, and no menu appears.
    const int nRow = m_pList->indexAt(pos).row();
    if (nRow < 0)
        return;
    QMenu menu(this);
    // Each action holds its own copy of the row that was clicked, so a later change of the current
    // row does not redirect it.
    menu.addAction(tr("&Open"), this, [this, nRow] { emit OpenRequested(nRow); });
    menu.addAction(tr("Co&mpare Active Window with It"), this, [this, nRow] { emit CompareRequested(nRow); });
    menu.addAction(tr("&Rename"), this, [this, nRow] { m_pList->edit(m_pSnapshots->index(nRow, CSnapshotList::ColName)); });
    menu.addAction(tr("&Save\u2026"), this, [this, nRow] { emit SaveRequested(nRow); });
    menu.addAction(tr("&Delete"), this, [this, nRow] { emit DeleteRequested(nRow); });
    // The menu lives on the stack, which works because exec returns only after it has closed. The
    // position arrives in viewport coordinates and is mapped from there.
    menu.exec(m_pList->viewport()->mapToGlobal(pos));
}
