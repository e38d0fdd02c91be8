#pragma once
// The rows "Find all" found, for the Results pane: each match's address, its bytes, the
// label that covers it (asked of a provider, so that the list names what the user named)
// and a few bytes either side of it, read in the same search. Widget-free.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct SFindResultRow
{
    std::uint32_t nAddress = 0;
    std::uint32_t nLength = 1;         // the pattern's size
    std::vector<std::uint8_t> match;   // the bytes read there; empty: not read (shown "??")
    std::vector<std::uint8_t> before;  // the bytes just before the match, nearest last
    std::vector<std::uint8_t> after;   // the bytes just after it
};

class CFindResults : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColAddress,
        ColBytes,
        ColLabel,
        ColContext,
        ColCount,
    };
    // The label of an address, "name" or "name+0x23"; empty when none covers it.
    using LabelProvider = std::function<QString(std::uint32_t nAddress)>;

    explicit CFindResults(QObject* pParent = nullptr);

    void SetLabelProvider(LabelProvider provider);
    // The labels changed: the label column is asked again.
    void RefreshLabels();
    // A new search's rows replace the last one's.
    void SetRows(std::vector<SFindResultRow> rows);
    void Clear();

    int Count() const { return int(m_rows.size()); }
    const SFindResultRow& Row(int nRow) const { return m_rows[std::size_t(nRow)]; }
    // The row's columns as shown: "0x00080123", "3F 46 4D", the label, "00 01 [3F 46 4D] 20 21".
    QString CellText(int nRow, int nColumn) const;
    // The rows given (all when empty), one a line, columns apart by two blanks; the label
    // only where there is one.
    QString Lines(const QList<int>& rows = {}) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;

private:
    std::vector<SFindResultRow> m_rows;
    LabelProvider m_labelOf;
};
