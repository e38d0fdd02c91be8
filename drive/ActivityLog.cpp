/*
 * Keeps a bounded list of timed lines and shows it to Qt views as a flat model. Status codes,
 * notes and results are turned into text first and then all pass through Add, which drops the
 * oldest line when full and tells the views of each change. Row numbers are positions in the
 * deque, so they shift down by one whenever a line is dropped.
 */
#include "drive/ActivityLog.h"

#include "platform/StatusCodes.h"

#include <QStringList>

CActivityLog::CActivityLog(QObject* pParent) : QAbstractListModel(pParent)
{
}

void CActivityLog::AddStatus(unsigned nStatus, const QString& strReason)
{
    Add(EKind::Status, StatusLine(static_cast<EStatusCode>(nStatus), strReason));
}

void CActivityLog::AddNote(const QString& strText)
{
    if (!strText.isEmpty())
        Add(EKind::Note, strText);
}

void CActivityLog::AddResult(const SWorkerResult& result)
{
    Add(EKind::Result, ResultText(result));
}

void CActivityLog::Add(EKind kind, const QString& strText)
{
    // Makes room before inserting, as two separate model changes. With 2000 lines held, row 0 goes
    // and the new line becomes row 1999. Each change to m_entries must stay between its begin and
    // end call, or attached views lose step with the data.
    if (Count() >= MAX_LINES) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_entries.pop_front();
        endRemoveRows();
    }
    const int nRow = Count();
    beginInsertRows(QModelIndex(), nRow, nRow);
    m_entries.push_back(SEntry{QTime::currentTime(), kind, strText});
    endInsertRows();
}

void CActivityLog::Clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

// nRow is not checked here; callers must pass a row from 0 to Count() - 1.
QString CActivityLog::Line(int nRow) const
{
    const SEntry& entry = m_entries[std::size_t(nRow)];
    return entry.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + entry.strText;
}

// Keeps the order of the rows given and skips those out of range. Each line ends in a newline, the
// last included, but no lines at all give an empty string.
QString CActivityLog::Lines(const QList<int>& rows) const
{
    QStringList lines;
    if (rows.isEmpty()) {
        for (int i = 0; i < Count(); ++i)
            lines << Line(i);
    } else {
        for (const int nRow : rows) {
            if (nRow >= 0 && nRow < Count())
                lines << Line(nRow);
        }
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int CActivityLog::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a line of the list, and lines have no children.
    return parent.isValid() ? 0 : Count();
}

QVariant CActivityLog::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (nRole == Qt::DisplayRole || nRole == Qt::ToolTipRole)
        return Line(index.row());
    return {};
}
