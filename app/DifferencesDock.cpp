/*
 * Shows the differences model as a list under a summary line. The figures come from the model's
 * compare session, and each model reset renews the summary and the stop button. The pane neither
 * moves a view nor ends a compare itself: it emits GoTo and StopRequested for others to act on.
 */
#include "app/DifferencesDock.h"

#include "views/CompareSession.h"
#include "views/DifferencesModel.h"
#include "views/HexViewBase.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

CDifferencesDock::CDifferencesDock(CDifferencesModel* pModel, QWidget* pParent)
    : QDockWidget(tr("Differences"), pParent), m_pModel(pModel), m_pList(new QTreeView(this))
{
    setObjectName(QStringLiteral("differencesDock"));
    auto* pBody = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pBody);
    pLayout->setContentsMargins(0, 0, 0, 0);
    auto* pTop = new QHBoxLayout;
    m_pSummary = new QLabel(pBody);
    m_pStop = new QPushButton(tr("S&top Comparing"), pBody);
    pTop->addWidget(m_pSummary, 1);
    pTop->addWidget(m_pStop);
    pLayout->addLayout(pTop);
    connect(m_pStop, &QPushButton::clicked, this, &CDifferencesDock::StopRequested);

    m_pList->setModel(pModel);
    m_pList->setRootIsDecorated(false);
    // Equal heights spare the view from measuring each row, which counts when there are many runs.
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setFont(CreateViewFont());
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CDifferencesDock::ShowContextMenu);
    // The address is read back from the start column's text, so that column must stay plain
    // hexadecimal: "1F0" goes to 496. Text that does not parse sends nothing.
    const auto goTo = [this](const QModelIndex& index) {
        bool bOk = false;
        const uint nStart = m_pModel->CellText(index.row(), CDifferencesModel::ColStart).toUInt(&bOk, 16);
        if (bOk)
            emit GoTo(nStart);
    };
    connect(m_pList, &QAbstractItemView::doubleClicked, this, goTo);
    connect(m_pList, &QAbstractItemView::activated, this, goTo);
    // The shortcut works only while the list itself has the focus, so the same key stays free for
    // the other windows.
    auto* pCopy = new QShortcut(QKeySequence::Copy, m_pList, this, &CDifferencesDock::CopyRows, Qt::WidgetShortcut);
    Q_UNUSED(pCopy);
    pLayout->addWidget(m_pList, 1);
    setWidget(pBody);

    // Later compares are noticed through the reset; the direct call below covers the state the
    // model is in now.
    connect(pModel, &QAbstractItemModel::modelReset, this, &CDifferencesDock::UpdateSummary);
    UpdateSummary();
}

void CDifferencesDock::UpdateSummary()
{
    const CCompareSession* pSession = m_pModel->Session();
    m_pStop->setEnabled(pSession != nullptr);
    if (pSession == nullptr) {
        m_pSummary->setText(tr("Nothing is compared"));
        return;
    }
    const std::uint64_t nBytes = pSession->DifferentCount();
    // One differing byte can only be one run, so the run count appears from two bytes on: five
    // bytes in one run read "5 bytes differ in 1 run".
    const QString strCount = nBytes == 0 ? tr("no differences")
                             : nBytes == 1 ? tr("1 byte differs")
                             : pSession->Runs().size() == 1 ? tr("%1 bytes differ in 1 run").arg(nBytes)
                                                            : tr("%1 bytes differ in %2 runs").arg(nBytes).arg(pSession->Runs().size());
    // Both texts go in with a single call, so a percent sign and digit in the reference's name are
    // not taken for a placeholder.
    m_pSummary->setText(tr("Compared with %1: %2").arg(pSession->ReferenceName(), strCount));
}

void CDifferencesDock::CopyRows()
{
    QList<int> rows;
    const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        rows << index.row();
    // The selection comes in no promised order; sorting makes the copied lines follow the list.
    // With nothing selected the model gets an empty list.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(m_pModel->Lines(rows));
}

void CDifferencesDock::ShowContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* pCopy = menu.addAction(tr("&Copy"), this, &CDifferencesDock::CopyRows);
    pCopy->setShortcut(QKeySequence::Copy);  // shown only: the list's own shortcut handles the key
    pCopy->setEnabled(m_pModel->Count() > 0);
    QAction* pStop = menu.addAction(tr("S&top Comparing"), this, &CDifferencesDock::StopRequested);
    pStop->setEnabled(m_pModel->Session() != nullptr);
    // The position counts from the list's viewport, below the header, so it is mapped from there.
    menu.exec(m_pList->viewport()->mapToGlobal(pos));
}
