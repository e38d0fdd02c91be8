/*
 * Serves search matches both as a table model and as plain text. CellText formats a cell anew each
 * time it is asked, for the view through data and for copied text through Lines, so the two agree
 * and no formatted text is kept. Rows change only as a whole, inside a model reset, while labels
 * come from the provider at display time and so need only a change signal.
 */
#include "views/FindResults.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString Unread(std::uint32_t nCount)
{
    QStringList marks;
    for (std::uint32_t i = 0; i < nCount; ++i)
        marks << QStringLiteral("??");
    return marks.join(QLatin1Char(' '));
}

QString HexBytes(const std::vector<std::uint8_t>& bytes)
{
    QString strText;
    for (const std::uint8_t by : bytes) {
        if (!strText.isEmpty())
            strText += QLatin1Char(' ');
        // Padded to two digits before the upper-casing, so 0x0A becomes "0a" and then "0A".
        strText += QStringLiteral("%1").arg(by, 2, 16, QLatin1Char('0')).toUpper();
    }
    return strText;
}

} // namespace

CFindResults::CFindResults(QObject* pParent) : QAbstractTableModel(pParent)
{
}

void CFindResults::SetLabelProvider(LabelProvider provider)
{
    m_labelOf = std::move(provider);
    RefreshLabels();
}

void CFindResults::RefreshLabels()
{
    // With no rows the last index would be for row -1, which is invalid, so nothing is signalled.
    if (!m_rows.empty())
        emit dataChanged(index(0, ColLabel), index(Count() - 1, ColLabel));
}

void CFindResults::SetRows(std::vector<SFindResultRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CFindResults::Clear()
{
    SetRows({});
}

QString CFindResults::CellText(int nRow, int nColumn) const
{
    // Row does not check its index, so this test is what keeps a stale or negative row from
    // reading outside the vector.
    if (nRow < 0 || nRow >= Count())
        return {};
    const SFindResultRow& row = Row(nRow);
    switch (nColumn) {
    case ColAddress:
        return QString::asprintf("0x%08X", unsigned(row.nAddress));
    case ColBytes:
        // An unread match has no bytes to count, so nLength sets how many marks stand in for it.
        return row.match.empty() ? Unread(row.nLength) : HexBytes(row.match);
    case ColLabel:
        return m_labelOf ? m_labelOf(row.nAddress) : QString();
    case ColContext: {
        // The match in brackets between what surrounds it, so that it stands out in a copy too.
        QString strText = HexBytes(row.before);
        if (!strText.isEmpty())
            strText += QLatin1Char(' ');
        strText += QLatin1Char('[') + CellText(nRow, ColBytes) + QLatin1Char(']');
        if (!row.after.empty())
            strText += QLatin1Char(' ') + HexBytes(row.after);
        return strText;
    }
    default:
        return {};
    }
}

QString CFindResults::Lines(const QList<int>& rows) const
{
    QList<int> which = rows;
    if (which.isEmpty()) {
        for (int i = 0; i < Count(); ++i)
            which << i;
    }
    QString strText;
    for (const int nRow : std::as_const(which)) {
        // A row that is out of range is left out entirely, without an empty line in its place.
        if (nRow < 0 || nRow >= Count())
            continue;
        QString strLine = CellText(nRow, ColAddress) + QLatin1String("  ") + CellText(nRow, ColBytes);
        const QString strLabel = CellText(nRow, ColLabel);
        if (!strLabel.isEmpty())
            strLine += QLatin1String("  ") + strLabel;
        strLine += QLatin1String("  ") + CellText(nRow, ColContext);
        strText += strLine + QLatin1Char('\n');
    }
    return strText;
}

int CFindResults::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : Count();
}

int CFindResults::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CFindResults::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || nRole != Qt::DisplayRole)
        return {};
    return CellText(index.row(), index.column());
}

QVariant CFindResults::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QAbstractTableModel::headerData(nSection, orientation, nRole);
    switch (nSection) {
    case ColAddress: return QCoreApplication::translate("Dialogs", "Address");
    case ColBytes: return QCoreApplication::translate("Dialogs", "Bytes");
    case ColLabel: return QCoreApplication::translate("Dialogs", "Label");
    case ColContext: return QCoreApplication::translate("Dialogs", "Context");
    default: return {};
    }
}
