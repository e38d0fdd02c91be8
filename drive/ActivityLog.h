#pragma once
// What happened while Palomir runs, one line each with its time: every status code shown
// (with its full reason when there is one), every note, every run's result. Kept in memory
// only, the newest MAX_LINES lines: a program left running for days must not grow without
// bound. The Log pane shows it as a list.

#include "drive/WorkerSink.h"

#include <QAbstractListModel>
#include <QString>
#include <QTime>

#include <deque>

class CActivityLog : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class EKind
    {
        Status,
        Note,
        Result,
    };

    static constexpr int MAX_LINES = 2000;

    explicit CActivityLog(QObject* pParent = nullptr);

    // "Invalid length: Length 0x50000 runs past the window's end at 0x9FFFF".
    void AddStatus(unsigned nStatus, const QString& strReason);
    void AddNote(const QString& strText);
    void AddResult(const SWorkerResult& result);
    void Clear();

    int Count() const { return int(m_entries.size()); }
    EKind Kind(int nRow) const { return m_entries[std::size_t(nRow)].kind; }
    // The line without its time.
    const QString& Text(int nRow) const { return m_entries[std::size_t(nRow)].strText; }
    // "14:03:27  Uploaded 4,096 bytes to 0x8000, verified".
    QString Line(int nRow) const;
    // The lines of the rows given (all when empty), one a line, for the clipboard.
    QString Lines(const QList<int>& rows = {}) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;

private:
    struct SEntry
    {
        QTime time;
        EKind kind;
        QString strText;
    };
    void Add(EKind kind, const QString& strText);

    std::deque<SEntry> m_entries;
};
