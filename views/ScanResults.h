#pragma once
// The Scanner pane's rows: the change scanner's candidates once they are few enough to list
// (address, label, the value the pass before read, the value read now). The current values
// follow the views: the bytes each repaint of a live view read update the rows they cover.
// Widget-free.

#include "platform/ValueType.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CChangeScanner;

struct SScanRow
{
    std::uint32_t nAddress = 0;
    std::optional<std::int64_t> previous;  // none on the first pass
    std::int64_t nCurrent = 0;
};

class CScanResults : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColAddress,
        ColLabel,
        ColPrevious,
        ColCurrent,
        ColCount,
    };
    // Candidates listed at most; above it the pane shows only their count.
    static constexpr std::size_t MAX_ROWS = 1000;
    using LabelProvider = std::function<QString(std::uint32_t nAddress)>;

    explicit CScanResults(QObject* pParent = nullptr);

    void SetLabelProvider(LabelProvider provider);
    void RefreshLabels();
    // The scanner's candidates after a pass (or an Undo), when there are MAX_ROWS or fewer;
    // none otherwise.
    void ShowCandidates(const CChangeScanner& scanner);
    void Clear();
    // A live view's repaint read nCount bytes at nFirst: the rows whose whole value lies in
    // them show it as their current value.
    void SetBytesRead(std::uint32_t nFirst, const std::uint8_t* pBytes, std::size_t nCount);

    int Count() const { return int(m_rows.size()); }
    const SScanRow& Row(int nRow) const { return m_rows[std::size_t(nRow)]; }
    const SValueType& Type() const { return m_type; }
    // "0x00008100", the label, "1234", "1240" (decimal, signed for i types; "—" before a
    // second pass).
    QString CellText(int nRow, int nColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;

private:
    std::vector<SScanRow> m_rows;  // ascending addresses
    SValueType m_type;
    LabelProvider m_labelOf;
};
