/*
 * Feeds a table with scan candidates. ShowCandidates replaces the rows and the value type after a
 * pass, SetBytesRead then updates current values in place from bytes read elsewhere, and data
 * turns a row into text through CellText. The rows must stay in ascending address order, because
 * SetBytesRead finds its starting row by binary search.
 */
#include "views/ScanResults.h"

#include "drive/ChangeScanner.h"

#include <algorithm>

CScanResults::CScanResults(QObject* pParent) : QAbstractTableModel(pParent) {}

void CScanResults::SetLabelProvider(LabelProvider provider)
{
    m_labelOf = std::move(provider);
    RefreshLabels();
}

void CScanResults::RefreshLabels()
{
    // With no rows the last index would be row -1, so an empty table emits nothing.
    if (!m_rows.empty())
        emit dataChanged(index(0, ColLabel), index(Count() - 1, ColLabel));
}

void CScanResults::ShowCandidates(const CChangeScanner& scanner)
{
    beginResetModel();
    m_rows.clear();
    m_type = scanner.Setup().type;
    if (scanner.CandidateCount() <= MAX_ROWS) {
        // A current value the scanner cannot give is entered as 0.
        for (const std::uint32_t nAddress : scanner.Candidates(MAX_ROWS))
            m_rows.push_back(SScanRow{nAddress, scanner.PreviousValue(nAddress), scanner.CurrentValue(nAddress).value_or(0)});
    }
    endResetModel();
}

void CScanResults::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CScanResults::SetBytesRead(std::uint32_t nFirst, const std::uint8_t* pBytes, std::size_t nCount)
{
    // Held in 64 bits so that a block at the top of the address space does not wrap: 0xFFFFFFF0
    // plus 16 gives 0x100000000, not 0.
    const std::uint64_t nEnd = std::uint64_t(nFirst) + nCount;
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), nFirst,
                               [](const SScanRow& row, std::uint32_t n) { return row.nAddress < n; });
    int nFirstChanged = -1;
    int nLastChanged = -1;
    // With 4-byte values and bytes 0x100 to 0x107, the row at 0x104 ends at 0x108 and is decoded.
    // One at 0x105 would end at 0x109, which stops the loop, since later rows end higher still.
    for (; it != m_rows.end() && std::uint64_t(it->nAddress) + m_type.nBytes <= nEnd; ++it) {
        const std::int64_t nValue = DecodeValue(m_type, pBytes + (it->nAddress - nFirst));
        if (nValue == it->nCurrent)
            continue;
        it->nCurrent = nValue;
        const int nRow = int(it - m_rows.begin());
        // One signal covers the first to the last changed row, with unchanged rows between them
        // included.
        nFirstChanged = nFirstChanged < 0 ? nRow : nFirstChanged;
        nLastChanged = nRow;
    }
    if (nFirstChanged >= 0)
        emit dataChanged(index(nFirstChanged, ColCurrent), index(nLastChanged, ColCurrent));
}

QString CScanResults::CellText(int nRow, int nColumn) const
{
    if (nRow < 0 || nRow >= Count())
        return {};
    const SScanRow& row = m_rows[std::size_t(nRow)];
    switch (nColumn) {
    case ColAddress: return QString::asprintf("0x%08X", unsigned(row.nAddress));
    case ColLabel: return m_labelOf ? m_labelOf(row.nAddress) : QString();
    case ColPrevious: return row.previous ? QString::number(*row.previous) : QString(QChar(0x2014));
    case ColCurrent: return QString::number(row.nCurrent);
    default: return {};
    }
}

int CScanResults::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : Count();
}

int CScanResults::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CScanResults::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid())
        return {};
    if (nRole == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (nRole == Qt::TextAlignmentRole && (index.column() == ColPrevious || index.column() == ColCurrent))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CScanResults::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return {};
    switch (nSection) {
    case ColAddress: return tr("Address");
    case ColLabel: return tr("Label");
    case ColPrevious: return tr("Previous");
    case ColCurrent: return tr("Current");
    default: return {};
    }
}
