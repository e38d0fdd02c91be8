/*
 * Holds the watched entries with their running statistics and shows them as a table. Samples come
 * in through ApplySample, matched to rows by position, so a sample's values must be in the same
 * order as the rows. Edits go the other way: setData changes no row but emits a request, and the
 * outcome comes back through SetFrozen or a later sample. One flag, set by SetWritesAllowed, opens
 * or closes both kinds of edit.
 */
#include "views/WatchListModel.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("StringTable", pszText);
}

} // namespace

CWatchListModel::CWatchListModel(QObject* pParent) : QAbstractTableModel(pParent) {}

bool CWatchListModel::Add(const SWatchEntry& entry, QString* pWhy)
{
    // The type counts as well as the name: the same name with another type is accepted as a row of
    // its own.
    const QString strName = entry.Name();
    const bool bTaken = std::any_of(m_rows.begin(), m_rows.end(), [&](const SRow& row) {
        return row.entry.Name() == strName && row.entry.type == entry.type;
    });
    if (bTaken) {
        if (pWhy != nullptr)
            *pWhy = Tr("%1 is watched already").arg(strName);
        return false;
    }
    beginInsertRows(QModelIndex(), Count(), Count());
    m_rows.push_back(SRow{entry, {}, {}, {}, 0, false});
    endInsertRows();
    return true;
}

void CWatchListModel::Remove(int nRow)
{
    if (nRow < 0 || nRow >= Count())
        return;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_rows.erase(m_rows.begin() + nRow);
    endRemoveRows();
}

void CWatchListModel::SetAll(const std::vector<SWatchEntry>& entries)
{
    // The rows are built anew, so statistics and freeze ticks do not carry over, even for an entry
    // that was in the list before. Duplicates are not looked for here, as they are in Add.
    beginResetModel();
    m_rows.clear();
    for (const SWatchEntry& entry : entries)
        m_rows.push_back(SRow{entry, {}, {}, {}, 0, false});
    endResetModel();
}

std::vector<SWatchEntry> CWatchListModel::Entries() const
{
    std::vector<SWatchEntry> entries;
    for (const SRow& row : m_rows)
        entries.push_back(row.entry);
    return entries;
}

// The row must exist. The stored numbers stay as they are; only their text changes, since
// FormatValue is asked again when the cells are redrawn.
void CWatchListModel::SetHex(int nRow, bool bHex)
{
    m_rows[std::size_t(nRow)].entry.bHex = bHex;
    emit dataChanged(index(nRow, ColValue), index(nRow, ColMax));
}

void CWatchListModel::ResetStatistics()
{
    // The entries and their freeze ticks are kept.
    for (SRow& row : m_rows) {
        row.value.reset();
        row.min.reset();
        row.max.reset();
        row.nChanges = 0;
    }
    if (!m_rows.empty())
        emit dataChanged(index(0, ColValue), index(Count() - 1, ColChanges));
}

void CWatchListModel::ApplySample(const SWatchSample& sample)
{
    if (m_rows.empty())
        return;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        SRow& row = m_rows[i];
        // A sample with fewer values than there are rows leaves the remaining rows without a
        // value.
        const std::optional<std::int64_t> value = i < sample.values.size() ? sample.values[i] : std::nullopt;
        if (value) {
            // A change counts only between two known values in a row. The samples 5, 7, none, 9
            // give one change, a minimum of 5 and a maximum of 9: the step from none to 9 is not
            // counted.
            if (row.value && *row.value != *value)
                ++row.nChanges;
            row.min = row.min ? std::min(*row.min, *value) : *value;
            row.max = row.max ? std::max(*row.max, *value) : *value;
        }
        // Set outside the test, so a missing value clears the last one while the minimum, maximum
        // and count stay.
        row.value = value;
    }
    emit dataChanged(index(0, ColValue), index(Count() - 1, ColChanges));
}

void CWatchListModel::SetWritesAllowed(bool bAllowed)
{
    if (bAllowed == m_bWritesAllowed)
        return;
    m_bWritesAllowed = bAllowed;
    // What changes is the cells' flags, not their data; the signal makes views look at the rows
    // again.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(Count() - 1, ColCount - 1));
}

void CWatchListModel::SetFrozen(int nRow, bool bFrozen)
{
    // Sets the tick only and sends no request, so the owner can call it in answer to
    // FreezeRequested without starting another round.
    m_rows[std::size_t(nRow)].bFrozen = bFrozen;
    emit dataChanged(index(nRow, ColFreeze), index(nRow, ColFreeze));
}

void CWatchListModel::ClearFreezes()
{
    for (int i = 0; i < Count(); ++i) {
        // Testing first limits the signals to rows that were frozen.
        if (m_rows[std::size_t(i)].bFrozen)
            SetFrozen(i, false);
    }
}

QString CWatchListModel::ValueText(int nRow) const
{
    const SRow& row = m_rows[std::size_t(nRow)];
    // An unknown value gives an empty text, not the dash CellText shows, because this text also
    // goes into the editor and into FreezeRequested.
    return row.value ? row.entry.FormatValue(*row.value) : QString();
}

QString CWatchListModel::CellText(int nRow, int nColumn) const
{
    const SRow& row = m_rows[std::size_t(nRow)];
    const auto shown = [&](const std::optional<std::int64_t>& v) {
        return v ? row.entry.FormatValue(*v) : QString(QChar(0x2014));
    };
    switch (nColumn) {
    case ColName: return row.entry.strLabel.isEmpty() ? QString::asprintf("0x%08X", row.entry.nAddress) : row.entry.strLabel;
    case ColType: return ValueTypeName(row.entry.type) + (row.entry.bHex ? QLatin1String(" hex") : QLatin1String(""));
    case ColValue: return shown(row.value);
    case ColMin: return shown(row.min);
    case ColMax: return shown(row.max);
    case ColChanges: return QString::number(row.nChanges);
    default: return {};
    }
}

int CWatchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int CWatchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CWatchListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    // Dealt with first, so this column answers with a check state alone and the tests below never
    // see it.
    if (index.column() == ColFreeze)
        return nRole == Qt::CheckStateRole ? QVariant(IsFrozen(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (nRole == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (nRole == Qt::EditRole && index.column() == ColValue)
        return ValueText(index.row());
    if (nRole == Qt::ToolTipRole && index.column() == ColName)
        return m_rows[std::size_t(index.row())].entry.Name();
    // Relies on the column order: Value and the numeric columns after it are aligned right, Name
    // and Type are not.
    if (nRole == Qt::TextAlignmentRole && index.column() >= ColValue)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CWatchListModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return {};
    switch (nSection) {
    case ColName: return Tr("Name");
    case ColType: return Tr("Type");
    case ColValue: return Tr("Value");
    case ColMin: return Tr("Min");
    case ColMax: return Tr("Max");
    case ColChanges: return Tr("Changes");
    case ColFreeze: return Tr("Freeze");
    default: return {};
    }
}

Qt::ItemFlags CWatchListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // With writes disallowed, neither the editor nor the tick box is offered; setData makes the
    // same test for callers that skip the flags.
    if (!index.isValid() || !m_bWritesAllowed)
        return flags;
    if (index.column() == ColValue)
        flags |= Qt::ItemIsEditable;
    if (index.column() == ColFreeze)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CWatchListModel::setData(const QModelIndex& index, const QVariant& value, int nRole)
{
    if (!index.isValid() || !m_bWritesAllowed)
        return false;
    // True means the request was passed on. The row still holds the old value until a sample
    // brings a new one.
    if (index.column() == ColValue && nRole == Qt::EditRole) {
        emit WriteRequested(index.row(), value.toString());
        return true;
    }
    if (index.column() == ColFreeze && nRole == Qt::CheckStateRole) {
        // The frame sets the tick once the value is checked and the freeze in place.
        emit FreezeRequested(index.row(), value.toInt() == Qt::Checked, ValueText(index.row()));
        return true;
    }
    return false;
}
