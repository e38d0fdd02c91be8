/*
 * Turns the watch list and its controls into requests, and shows what comes back. Add, Remove,
 * Start, Stop and Plot only emit signals; nothing here samples or changes the list's entries.
 * Whoever handles them reports back through SetRunning, ShowRate and ShowStatus, which share one
 * status label, and hands each sample to ShowSample, which updates the model before passing the
 * values on. EntryNames and ChosenRows tell a plotter which value is which, both counting by model
 * row.
 */
#include "app/WatchDock.h"

#include "views/WatchListModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rates offered, samples a second; 0 as fast as the link allows.
constexpr double RATES[] = {1, 10, 100, 1000, 0};

} // namespace

// The model is neither copied nor owned: it must not be null and has to outlive the pane.
CWatchDock::CWatchDock(CWatchListModel* pModel, QWidget* pParent) : QDockWidget(tr("Watch"), pParent), m_pModel(pModel)
{
    // QMainWindow saves and restores a dock's place by this name, so it stays untranslated and
    // fixed.
    setObjectName(QStringLiteral("watchDock"));
    auto* pBody = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pBody);
    pLayout->setContentsMargins(4, 4, 4, 4);

    auto* pEntryRow = new QHBoxLayout;
    m_pEntry = new QLineEdit(pBody);
    m_pEntry->setPlaceholderText(tr("ADDRESS:TYPE or a label (0x8100:u32le, tick_count)"));
    m_pHex = new QCheckBox(tr("He&x"), pBody);
    m_pAdd = new QPushButton(tr("&Add"), pBody);
    m_pRemove = new QPushButton(tr("Re&move"), pBody);
    pEntryRow->addWidget(m_pEntry, 1);
    pEntryRow->addWidget(m_pHex);
    pEntryRow->addWidget(m_pAdd);
    pEntryRow->addWidget(m_pRemove);
    pLayout->addLayout(pEntryRow);

    m_pTable = new QTableView(pBody);
    m_pTable->setModel(m_pModel);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_pTable->verticalHeader()->hide();
    // Room for a 32-bit value in decimal: the seven columns fit a pane of a third of a screen.
    m_pTable->horizontalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648")) + 12);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 4);
    pLayout->addWidget(m_pTable, 1);
    // Names differ in length, so the first column is refitted whenever rows arrive or the list is
    // replaced.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, m_pTable, [this] { m_pTable->resizeColumnToContents(0); });
    connect(m_pModel, &QAbstractItemModel::modelReset, m_pTable, [this] { m_pTable->resizeColumnToContents(0); });

    auto* pRateRow = new QHBoxLayout;
    m_pRate = new QComboBox(pBody);
    // The number travels as the item's data, so Rate() never has to parse the translated text.
    for (const double fRate : RATES)
        m_pRate->addItem(fRate > 0 ? tr("%1 a second").arg(fRate) : tr("As fast as the link allows"), fRate);
    // Index 1 of RATES: 10 samples a second to begin with.
    m_pRate->setCurrentIndex(1);
    m_pStart = new QPushButton(tr("&Start"), pBody);
    m_pStatus = new QLabel(pBody);
    m_pStatus->setWordWrap(true);
    pRateRow->addWidget(new QLabel(tr("Rate:"), pBody));
    pRateRow->addWidget(m_pRate);
    pRateRow->addWidget(m_pStart);
    m_pPlot = new QPushButton(tr("&Plot"), pBody);
    m_pPlot->setToolTip(tr("Plot the selected entries (all when none is selected) against time"));
    pRateRow->addWidget(m_pPlot);
    pRateRow->addStretch(1);
    pLayout->addLayout(pRateRow);
    // A line of its own: a long refusal or the rate must not widen the pane over the views.
    pLayout->addWidget(m_pStatus);
    setWidget(pBody);

    // Shared by the button and the Return key; a blank field asks for nothing. The text stays in
    // the field.
    const auto add = [this] {
        if (!m_pEntry->text().trimmed().isEmpty())
            emit AddRequested(m_pEntry->text().trimmed(), m_pHex->isChecked());
    };
    connect(m_pAdd, &QPushButton::clicked, this, add);
    connect(m_pEntry, &QLineEdit::returnPressed, this, add);
    connect(m_pRemove, &QPushButton::clicked, this, [this] {
        if (CurrentRow() >= 0)
            emit RemoveRequested(CurrentRow());
    });
    connect(m_pPlot, &QPushButton::clicked, this, &CWatchDock::PlotRequested);
    // The click leaves m_bRunning alone: the button changes only when SetRunning reports the new
    // state, so a refused start still reads Start.
    connect(m_pStart, &QPushButton::clicked, this, [this] {
        if (m_bRunning)
            emit StopRequested();
        else
            emit StartRequested();
    });
}

std::vector<int> CWatchDock::ChosenRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_pTable->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty()) {
        for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow)
            rows.push_back(nRow);
    }
    // The selection lists rows in no promised order: choosing row 3 and then row 1 must still give
    // 1, 3.
    std::sort(rows.begin(), rows.end());
    return rows;
}

double CWatchDock::Rate() const
{
    return m_pRate->currentData().toDouble();
}

void CWatchDock::SetRunning(bool bRunning)
{
    // Stopping also wipes the status line, so a message about why it stopped must be shown after
    // SetRunning(false), not before. The rate is locked while running.
    m_bRunning = bRunning;
    m_pStart->setText(bRunning ? tr("&Stop") : tr("&Start"));
    m_pRate->setEnabled(!bRunning);
    if (!bRunning)
        ShowStatus(QString());
}

void CWatchDock::ShowRate(double fSamplesPerSecond)
{
    ShowStatus(tr("%1 samples a second").arg(fSamplesPerSecond, 0, 'f', 1));
}

void CWatchDock::ShowStatus(const QString& strText, bool bFault)
{
    QFont font = m_pStatus->font();
    font.setBold(bFault);
    m_pStatus->setFont(font);
    m_pStatus->setText(strText);
}

void CWatchDock::ShowSample(const SWatchSample& sample)
{
    // The rows come first, so a receiver of SampleTaken that looks at the model finds this sample
    // already there.
    m_pModel->ApplySample(sample);
    emit SampleTaken(sample.tSeconds, sample.values);
}

QStringList CWatchDock::EntryNames() const
{
    QStringList names;
    for (int i = 0; i < m_pModel->Count(); ++i)
        names << m_pModel->Entry(i).Name();
    return names;
}

// The row with the keyboard focus, which is separate from the selection; -1 when there is none, as
// in an empty list.
int CWatchDock::CurrentRow() const
{
    const QModelIndex index = m_pTable->currentIndex();
    return index.isValid() ? index.row() : -1;
}
