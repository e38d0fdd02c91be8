#pragma once
// The rows of the Differences pane: one differing run of a compare a row (start, length,
// reference bytes → drive bytes, the label that covers its start), following the compare as
// the view's repaints change it. Widget-free.

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class CCompareSession;

class CDifferencesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColStart,
        ColLength,
        ColBytes,
        ColLabel,
        ColCount,
    };
    // The label of an address, "name" or "name+0x23"; empty when none covers it.
    using LabelProvider = std::function<QString(std::uint32_t nAddress)>;

    explicit CDifferencesModel(QObject* pParent = nullptr);

    void SetLabelProvider(LabelProvider provider);
    void RefreshLabels();
    // The compare whose runs are shown; null: none (the list is empty).
    void SetSession(CCompareSession* pSession);
    CCompareSession* Session() const { return m_pSession; }

    int Count() const;
    // The row's columns as shown: "0x00080010", "3", "00 00 00 → 12 34 56", the label.
    QString CellText(int nRow, int nColumn) const;
    // The rows given (all when empty), one a line, columns two blanks apart; the label only
    // where there is one.
    QString Lines(const QList<int>& rows = {}) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;

private:
    void Reset();

    QPointer<CCompareSession> m_pSession;
    QMetaObject::Connection m_connChanged;
    LabelProvider m_labelOf;
};
