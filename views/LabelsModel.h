#pragma once
// The "Labels" pane's table: each label of the session's set with its address, type, the value
// the last repaint of a view that shows it read, and its comment. Widget-free; the dock filters
// and shows it. Follows the set: a change to the set resets the rows.

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "drive/LabelSet.h"

class CLabelsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        COL_NAME,
        COL_ADDRESS,
        COL_TYPE,
        COL_VALUE,
        COL_COMMENT,
        COL_COUNT
    };

    explicit CLabelsModel(CLabelSet* pLabels, QObject* pParent = nullptr);

    CLabelSet* Labels() const { return m_pLabels; }
    // The value a view read for a label in its last repaint ("1234", or hex bytes for an
    // untyped label). A label no view has shown reads "—".
    void SetValue(const QString& strName, const QString& strValue);
    QString Value(const QString& strName) const;
    // The label name of a row; empty for a row that is not there.
    QString NameAt(int nRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole = Qt::DisplayRole) const override;

private:
    void OnLabelsChanged();

    QPointer<CLabelSet> m_pLabels;
    QHash<QString, QString> m_values;  // by label name
};

// What a label's bytes hold, as the pane and the tooltip show it: the typed value in decimal,
// or the bytes in hex (up to 8, then "…") for a label without a type. pBytes holds nAvailable
// of the label's bytes from its start; fewer than the type needs give an empty text.
struct SLabel;
QString LabelValueText(const SLabel& label, const std::uint8_t* pBytes, std::uint32_t nAvailable);
