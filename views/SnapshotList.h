#pragma once
// The session's snapshots, as the Snapshots pane lists them: each a name the user can
// change, the region it was taken of, its range, when it was taken (or the file it was opened
// from) and its bytes. Held in memory only, for the session. Widget-free.

#include "views/SnapshotSource.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct SSnapshot
{
    QString strName;
    QString strRegion;     // "RAM internal"
    QDateTime time;        // when the read ended, or when the file was opened
    QString strFileName;   // the file a dump was opened from; empty for a read of the drive
    std::shared_ptr<CSnapshotSource> pSource;  // the bytes and where they start
};

class CSnapshotList : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColName,
        ColRegion,
        ColRange,
        ColTime,
        ColCount,
    };

    explicit CSnapshotList(QObject* pParent = nullptr);

    // Adds a snapshot at the end; an empty name becomes "Snapshot N" (N counting up in the
    // session). Returns its row.
    int Add(SSnapshot snapshot);
    void Remove(int nRow);
    // False for an empty name (the old one stays) or a row that is not there.
    bool Rename(int nRow, const QString& strName);

    int Count() const { return int(m_snapshots.size()); }
    const SSnapshot& At(int nRow) const { return m_snapshots[std::size_t(nRow)]; }
    // The row of the snapshot holding pSource, or -1.
    int RowOf(const CSnapshotSource* pSource) const;
    // "0x8000–0xFFFF": the addresses the bytes cover ("0x8000 (empty)" for none).
    static QString RangeText(const CSnapshotSource& source);
    QString CellText(int nRow, int nColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int nRole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;

private:
    std::vector<SSnapshot> m_snapshots;
    int m_nTaken = 0;  // names given so far
};
