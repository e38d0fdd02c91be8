#pragma once
// The Watch pane's rows: each watched entry with its last value, the least and greatest seen,
// how many times it changed since the watch started, and whether it is frozen. Editing a
// value or ticking Freeze asks for a write (WriteRequested, FreezeRequested); the frame checks
// and sends it. Widget-free.

#include "drive/WatchEntry.h"
#include "drive/WatchSampler.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <vector>

class CWatchListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColName,
        ColType,
        ColValue,
        ColMin,
        ColMax,
        ColChanges,
        ColFreeze,
        ColCount,
    };

    explicit CWatchListModel(QObject* pParent = nullptr);

    // False, with *pWhy, when an entry of that name is watched already.
    bool Add(const SWatchEntry& entry, QString* pWhy = nullptr);
    void Remove(int nRow);
    void SetAll(const std::vector<SWatchEntry>& entries);
    std::vector<SWatchEntry> Entries() const;
    int Count() const { return int(m_rows.size()); }
    const SWatchEntry& Entry(int nRow) const { return m_rows[std::size_t(nRow)].entry; }
    void SetHex(int nRow, bool bHex);

    // The values forgotten: a new watch starts.
    void ResetStatistics();
    // A sample's values, in the entries' order; a gap leaves the values unknown.
    void ApplySample(const SWatchSample& sample);
    // Edit and Freeze offered (not while a script runs, nor without a link).
    void SetWritesAllowed(bool bAllowed);
    void SetFrozen(int nRow, bool bFrozen);
    bool IsFrozen(int nRow) const { return m_rows[std::size_t(nRow)].bFrozen; }
    // Every freeze off (a link failure ended them).
    void ClearFreezes();
    // The last value as shown ("" when unknown).
    QString ValueText(int nRow) const;
    QString CellText(int nRow, int nColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int nRole = Qt::EditRole) override;

signals:
    // The user typed strValue into a row's value.
    void WriteRequested(int nRow, const QString& strValue);
    // The user ticked or cleared a row's Freeze; strValue is the value to hold.
    void FreezeRequested(int nRow, bool bFreeze, const QString& strValue);

private:
    struct SRow
    {
        SWatchEntry entry;
        std::optional<std::int64_t> value;
        std::optional<std::int64_t> min;
        std::optional<std::int64_t> max;
        std::uint64_t nChanges = 0;
        bool bFrozen = false;
    };
    std::vector<SRow> m_rows;
    bool m_bWritesAllowed = false;
};
