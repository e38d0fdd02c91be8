/*
 * Shows the labels model in a table through a filtering proxy, with widgets that are built on
 * demand. Rows in the table are proxy rows, so each goes through mapToSource before the model is
 * asked for its name, and signals and removals then carry names, not rows. A null m_pTable means
 * nothing is built yet: the table, filter and shown-names accessors build first, while the
 * selection methods take it as an empty selection.
 */
#include "views/LabelsDock.h"

#include "drive/LabelSet.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "views/LabelsModel.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

CLabelsDock::CLabelsDock(CLabelsModel* pModel, QWidget* pParent)
    : QDockWidget(LoadString(IDS_LABELS_TITLE), pParent), m_pModel(pModel)
{
    // QMainWindow saves and restores a dock's place by its object name, so changing it loses saved
    // layouts.
    setObjectName(QStringLiteral("labelsDock"));
}

void CLabelsDock::showEvent(QShowEvent* pEvent)
{
    Build();
    QDockWidget::showEvent(pEvent);
}

// m_pTable doubles as the "already built" mark, so repeated calls neither make a second set of
// widgets nor connect the signals twice.
void CLabelsDock::Build()
{
    if (m_pTable != nullptr)
        return;
    auto* pPane = new QWidget(this);
    m_pEditFilter = new QLineEdit(pPane);
    m_pEditFilter->setPlaceholderText(LoadString(IDS_LABELS_FILTER_HINT));
    m_pEditFilter->setClearButtonEnabled(true);
    // Any column: a name, an address, a type or a word of the comment.
    m_pFilter = new QSortFilterProxyModel(this);
    m_pFilter->setSourceModel(m_pModel);
    m_pFilter->setFilterKeyColumn(-1);
    m_pFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The fixed-string slot takes the text literally: a "." typed as part of a label name matches
    // a dot, not any character.
    connect(m_pEditFilter, &QLineEdit::textChanged, m_pFilter, &QSortFilterProxyModel::setFilterFixedString);

    m_pTable = new QTableView(pPane);
    m_pTable->setModel(m_pFilter);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 4);
    // Key presses go to the focused table, not to the dock, so Delete has to be caught on its way
    // there.
    m_pTable->installEventFilter(this);
    connect(m_pTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString strName = m_pModel->NameAt(m_pFilter->mapToSource(index).row());
        if (!strName.isEmpty())
            emit GotoRequested(strName);
    });

    auto* pWatch = new QAction(tr("&Watch"), m_pTable);
    // The loop runs over a finished list of names, so a receiver that resets the rows does not
    // disturb it.
    connect(pWatch, &QAction::triggered, this, [this] {
        for (const QString& strName : SelectedNames())
            emit WatchRequested(strName);
    });
    m_pTable->addAction(pWatch);
    m_pTable->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* pLayout = new QVBoxLayout(pPane);
    pLayout->setContentsMargins(2, 2, 2, 2);
    pLayout->addWidget(m_pEditFilter);
    pLayout->addWidget(m_pTable, 1);
    setWidget(pPane);
}

QTableView* CLabelsDock::Table()
{
    Build();
    return m_pTable;
}

QLineEdit* CLabelsDock::FilterEdit()
{
    Build();
    return m_pEditFilter;
}

QStringList CLabelsDock::ShownNames()
{
    Build();
    QStringList names;
    // Only the row number is used after mapping, so column 0 stands for the whole row.
    for (int i = 0; i < m_pFilter->rowCount(); ++i)
        names << m_pModel->NameAt(m_pFilter->mapToSource(m_pFilter->index(i, 0)).row());
    return names;
}

QStringList CLabelsDock::SelectedNames() const
{
    QStringList names;
    if (m_pTable == nullptr)
        return names;
    QModelIndexList rows = m_pTable->selectionModel()->selectedRows();
    // selectedRows promises no table order. Model indexes compare by row first, so rows picked as
    // 3 then 1 come out as 1, 3.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& index : std::as_const(rows))
        names << m_pModel->NameAt(m_pFilter->mapToSource(index).row());
    return names;
}

void CLabelsDock::DeleteSelected()
{
    if (m_pTable == nullptr || m_pModel->Labels() == nullptr)
        return;
    // Names first: each removal resets the rows.
    const QStringList names = SelectedNames();
    // By row number this would go wrong: once row 1 is removed, the old row 2 has become row 1.
    for (const QString& strName : names)
        m_pModel->Labels()->Remove(strName);
}

bool CLabelsDock::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pTable && pEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Delete) {
        DeleteSelected();
        // True swallows the key, so the table does not handle Delete as well.
        return true;
    }
    return QDockWidget::eventFilter(pWatched, pEvent);
}
