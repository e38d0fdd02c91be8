/*
 * Keeps snapshots in a vector and presents them as a table whose names can be edited. Adding and
 * removing are bracketed by the model's begin and end calls, which keeps attached views in step;
 * an edit arrives in setData and ends in Rename, which signals the change. Rows are plain
 * positions: removing one shifts those after it, and RowOf finds a snapshot again by its source.
 */
#include "views/SnapshotList.h"

#include <QCoreApplication>
#include <QLocale>

CSnapshotList::CSnapshotList(QObject* pParent) : QAbstractTableModel(pParent)
{
}

int CSnapshotList::Add(SSnapshot snapshot)
{
    // A name of spaces counts as empty. The counter rises only when a name is made up, and Remove
    // does not lower it: with Snapshot 1 and Snapshot 2 made, removing one still makes the next
    // Snapshot 3.
    if (snapshot.strName.trimmed().isEmpty())
        snapshot.strName = QCoreApplication::translate("Dialogs", "Snapshot %1").arg(++m_nTaken);
    const int nRow = Count();
    beginInsertRows(QModelIndex(), nRow, nRow);
    m_snapshots.push_back(std::move(snapshot));
    endInsertRows();
    return nRow;
}

void CSnapshotList::Remove(int nRow)
{
    if (nRow < 0 || nRow >= Count())
        return;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_snapshots.erase(m_snapshots.begin() + nRow);
    endRemoveRows();
}

bool CSnapshotList::Rename(int nRow, const QString& strName)
{
    // Trimmed before the test, so a name of spaces is refused and the old one stays.
    const QString strTrimmed = strName.trimmed();
    if (nRow < 0 || nRow >= Count() || strTrimmed.isEmpty())
        return false;
    m_snapshots[std::size_t(nRow)].strName = strTrimmed;
    emit dataChanged(index(nRow, ColName), index(nRow, ColName));
    return true;
}

int CSnapshotList::RowOf(const CSnapshotSource* pSource) const
{
    for (int i = 0; i < Count(); ++i) {
        // Compares the pointers, not the bytes, so two snapshots with equal contents stay
        // distinct.
        if (At(i).pSource.get() == pSource)
            return i;
    }
    return -1;
}

QString CSnapshotList::RangeText(const CSnapshotSource& source)
{
    const std::uint32_t nBase = source.BaseAddress();
    if (source.Bytes().empty())
        return QString::asprintf("0x%X", unsigned(nBase)) + QCoreApplication::translate("Dialogs", " (empty)");
    // The last address is inclusive: base 0x8000 with 0x8000 bytes ends at 0xFFFF. No bytes would
    // put it one below the base, hence the return above.
    const std::uint32_t nLast = nBase + std::uint32_t(source.Bytes().size()) - 1;
    return QString::asprintf("0x%X", unsigned(nBase)) + QChar(0x2013) + QString::asprintf("0x%X", unsigned(nLast));
}

QString CSnapshotList::CellText(int nRow, int nColumn) const
{
    if (nRow < 0 || nRow >= Count())
        return {};
    const SSnapshot& snapshot = At(nRow);
    switch (nColumn) {
    case ColName: return snapshot.strName;
    case ColRegion: return snapshot.strRegion;
    case ColRange: return snapshot.pSource ? RangeText(*snapshot.pSource) : QString();
    case ColTime: return QLocale().toString(snapshot.time.time(), QStringLiteral("HH:mm:ss"));
    default: return {};
    }
}

int CSnapshotList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int CSnapshotList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CSnapshotList::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid())
        return {};
    // The name answers EditRole too, so that an editor opens with the present name in it.
    if (nRole == Qt::DisplayRole || (nRole == Qt::EditRole && index.column() == ColName))
        return CellText(index.row(), index.column());
    // The cell shows only the time of day; the tooltip adds the date.
    if (nRole == Qt::ToolTipRole && index.column() == ColTime)
        return QLocale().toString(At(index.row()).time, QLocale::LongFormat);
    if (nRole == Qt::ToolTipRole && index.column() == ColName && !At(index.row()).strFileName.isEmpty())
        return At(index.row()).strFileName;
    return {};
}

bool CSnapshotList::setData(const QModelIndex& index, const QVariant& value, int nRole)
{
    if (!index.isValid() || index.column() != ColName || nRole != Qt::EditRole)
        return false;
    return Rename(index.row(), value.toString());
}

Qt::ItemFlags CSnapshotList::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Views open an editor only on cells with this flag; setData accepts the same column alone.
    if (index.isValid() && index.column() == ColName)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CSnapshotList::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    // Row headers go to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QAbstractTableModel::headerData(nSection, orientation, nRole);
    switch (nSection) {
    case ColName: return QCoreApplication::translate("Dialogs", "Name");
    case ColRegion: return QCoreApplication::translate("Dialogs", "Region");
    case ColRange: return QCoreApplication::translate("Dialogs", "Range");
    case ColTime: return QCoreApplication::translate("Dialogs", "Time");
    default: return {};
    }
}
