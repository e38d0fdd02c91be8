/*
 * Presents the runs of a compare session as a table, one row a run, and as text lines. No rows are
 * stored: Count() and CellText() read the session's run list at each call, and both data() and
 * Lines() get their text from CellText(). When the session changes or is destroyed, Reset() tells
 * the attached views to ask again. Labels come from a provider function and are refreshed on their
 * own, since they can change while the runs do not.
 */
#include "views/DifferencesModel.h"

#include "views/CompareSession.h"

#include <QCoreApplication>

CDifferencesModel::CDifferencesModel(QObject* pParent) : QAbstractTableModel(pParent)
{
}

void CDifferencesModel::SetLabelProvider(LabelProvider provider)
{
    m_labelOf = std::move(provider);
    RefreshLabels();
}

void CDifferencesModel::RefreshLabels()
{
    // An empty table has no last row: Count() - 1 would be -1, which makes no valid index.
    if (Count() > 0)
        emit dataChanged(index(0, ColLabel), index(Count() - 1, ColLabel));
}

void CDifferencesModel::SetSession(CCompareSession* pSession)
{
    // Changes in the session shown before must no longer reset this model.
    disconnect(m_connChanged);
    beginResetModel();
    m_pSession = pSession;
    endResetModel();
    if (pSession != nullptr) {
        // The session replaces its run list before it emits Changed, so the rows are already the
        // new ones when Reset() runs.
        m_connChanged = connect(pSession, &CCompareSession::Changed, this, &CDifferencesModel::Reset);
        // A compare that goes away takes its rows with it.
        connect(pSession, &QObject::destroyed, this, &CDifferencesModel::Reset);
    }
}

// There is nothing to do between the two calls, as the model holds no rows of its own. Runs can
// appear, merge or vanish together, so the whole table is reset; attached views lose their
// selection by it.
void CDifferencesModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int CDifferencesModel::Count() const
{
    return m_pSession ? int(m_pSession->Runs().size()) : 0;
}

QString CDifferencesModel::CellText(int nRow, int nColumn) const
{
    // This check also covers a missing session, for which Count() is 0, so m_pSession can be used
    // below.
    if (nRow < 0 || nRow >= Count())
        return {};
    const SDifferenceRun& run = m_pSession->Runs()[std::size_t(nRow)];
    switch (nColumn) {
    case ColStart: return QString::asprintf("0x%08X", unsigned(run.nStart));
    case ColLength: return QString::number(run.Length());
    case ColBytes:
        return DifferenceBytesText(run.reference) + QStringLiteral(" \u2192 ") + DifferenceBytesText(run.drive);
    // Calling an empty std::function would throw, so without a provider the cell is blank.
    case ColLabel: return m_labelOf ? m_labelOf(run.nStart) : QString();
    default: return {};
    }
}

QString CDifferencesModel::Lines(const QList<int>& rows) const
{
    QList<int> which = rows;
    // An empty list stands for all rows, in table order; otherwise the lines follow the order
    // given.
    if (which.isEmpty()) {
        for (int i = 0; i < Count(); ++i)
            which << i;
    }
    QString strText;
    for (const int nRow : std::as_const(which)) {
        // A row number taken before a reset may be past the end by now; it is left out.
        if (nRow < 0 || nRow >= Count())
            continue;
        // A run of three bytes gives "0x00080010  +3  00 00 00 → 12 34 56", followed by two blanks
        // and the label if there is one.
        QString strLine = CellText(nRow, ColStart) + QLatin1String("  +") + CellText(nRow, ColLength)
                          + QLatin1String("  ") + CellText(nRow, ColBytes);
        const QString strLabel = CellText(nRow, ColLabel);
        if (!strLabel.isEmpty())
            strLine += QLatin1String("  ") + strLabel;
        strText += strLine + QLatin1Char('\n');
    }
    return strText;
}

int CDifferencesModel::rowCount(const QModelIndex& parent) const
{
    // A table has rows only under the invalid root index; a cell has no children.
    return parent.isValid() ? 0 : Count();
}

int CDifferencesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CDifferencesModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || nRole != Qt::DisplayRole)
        return {};
    return CellText(index.row(), index.column());
}

QVariant CDifferencesModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    // Row headers are left to the base class, which numbers them from 1.
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QAbstractTableModel::headerData(nSection, orientation, nRole);
    switch (nSection) {
    case ColStart: return QCoreApplication::translate("Dialogs", "Start");
    case ColLength: return QCoreApplication::translate("Dialogs", "Length");
    case ColBytes: return QCoreApplication::translate("Dialogs", "Reference \u2192 drive");
    case ColLabel: return QCoreApplication::translate("Dialogs", "Label");
    default: return {};
    }
}
