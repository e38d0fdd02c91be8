/*
 * Presents the label set as a flat table, reading names, addresses, types and comments straight
 * from the set at each request. Only the value texts are kept here, in m_values, keyed by label
 * name so that they survive rows moving. SetValue stores one and signals its cell; a change in the
 * set resets the table and prunes the stored values. Row numbers are positions in the set, so they
 * hold only until its next change.
 */
#include "views/LabelsModel.h"

#include "drive/LabelSet.h"
#include "platform/ValueType.h"

#include <QCoreApplication>

namespace {

const QString s_strNone = QStringLiteral("\u2014");
constexpr std::uint32_t MAX_SHOWN_BYTES = 8;

} // namespace

// Empty means there is nothing to show, which Value later turns into the dash. An untyped label of
// length 12 with 10 bytes available shows min(10, 12, 8) = 8 bytes and then the ellipsis.
QString LabelValueText(const SLabel& label, const std::uint8_t* pBytes, std::uint32_t nAvailable)
{
    if (pBytes == nullptr)
        return QString();
    if (label.type) {
        // A typed value is all or nothing: decoding with fewer bytes than the type needs would
        // read past the end of pBytes.
        if (nAvailable < std::uint32_t(label.type->nBytes))
            return QString();
        return QString::number(DecodeValue(*label.type, pBytes));
    }
    const std::uint32_t nShown = qMin(qMin(nAvailable, label.nLength), MAX_SHOWN_BYTES);
    if (nShown == 0)
        return QString();
    QString str;
    for (std::uint32_t i = 0; i < nShown; ++i) {
        if (i > 0)
            str += QLatin1Char(' ');
        str += QString::asprintf("%02X", pBytes[i]);
    }
    // Marks a short read as well as the cap: length 4 with 2 bytes available gives two bytes and
    // the ellipsis.
    if (label.nLength > nShown)
        str += QStringLiteral(" \u2026");
    return str;
}

CLabelsModel::CLabelsModel(CLabelSet* pLabels, QObject* pParent) : QAbstractTableModel(pParent), m_pLabels(pLabels)
{
    if (pLabels != nullptr)
        connect(pLabels, &CLabelSet::Changed, this, &CLabelsModel::OnLabelsChanged);
}

void CLabelsModel::OnLabelsChanged()
{
    // The signal does not tell which rows changed, so the whole table is reset; the values are
    // swapped inside the reset, so views read rows and values that agree.
    beginResetModel();
    // A removed or renamed label's value goes with it; the rest keep theirs until the next read.
    QHash<QString, QString> kept;
    if (m_pLabels != nullptr) {
        for (const SLabel& label : m_pLabels->Labels()) {
            const auto it = m_values.constFind(label.strName);
            if (it != m_values.constEnd())
                kept.insert(label.strName, *it);
        }
    }
    m_values = std::move(kept);
    endResetModel();
}

void CLabelsModel::SetValue(const QString& strName, const QString& strValue)
{
    auto it = m_values.find(strName);
    // An unchanged value ends here, which spares the views a repaint at every read.
    if (it != m_values.end() && *it == strValue)
        return;
    // Stored before dataChanged goes out, because views answer that signal by asking data() for
    // the new text.
    m_values.insert(strName, strValue);
    if (m_pLabels == nullptr)
        return;
    const auto& labels = m_pLabels->Labels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].strName == strName) {
            const QModelIndex cell = index(int(i), COL_VALUE);
            emit dataChanged(cell, cell, {Qt::DisplayRole});
            break;
        }
    }
}

QString CLabelsModel::Value(const QString& strName) const
{
    const QString str = m_values.value(strName);
    return str.isEmpty() ? s_strNone : str;
}

QString CLabelsModel::NameAt(int nRow) const
{
    if (m_pLabels == nullptr || nRow < 0 || std::size_t(nRow) >= m_pLabels->Labels().size())
        return QString();
    return m_pLabels->Labels()[std::size_t(nRow)].strName;
}

int CLabelsModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() || m_pLabels == nullptr ? 0 : int(m_pLabels->Labels().size());
}

int CLabelsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COL_COUNT;
}

QVariant CLabelsModel::data(const QModelIndex& index, int nRole) const
{
    // With no set rowCount() is 0, so this check also keeps the lines below from using a null
    // m_pLabels.
    if (nRole != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const SLabel& label = m_pLabels->Labels()[std::size_t(index.row())];
    switch (index.column()) {
    case COL_NAME:
        return label.strName;
    case COL_ADDRESS:
        // The length is shown only when it is not the type's default: at 0x1000 with a default of
        // 4, length 4 gives "0x1000" and length 16 gives "0x1000+0x10".
        if (label.nLength != DefaultLabelLength(label.type))
            return QString::asprintf("0x%X+0x%X", label.nAddress, label.nLength);
        return QString::asprintf("0x%X", label.nAddress);
    case COL_TYPE:
        return label.type ? ValueTypeName(*label.type) : QString();
    case COL_VALUE:
        return Value(label.strName);
    case COL_COMMENT:
        return label.strComment;
    default:
        return QVariant();
    }
}

QVariant CLabelsModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QVariant();
    // Indexed by section, so the titles must stand in the order of the COL_ constants. They are
    // only marked here and translated when asked for.
    static const char* const s_titles[COL_COUNT] = {
        QT_TRANSLATE_NOOP("Labels", "Name"),  QT_TRANSLATE_NOOP("Labels", "Address"),
        QT_TRANSLATE_NOOP("Labels", "Type"),  QT_TRANSLATE_NOOP("Labels", "Value"),
        QT_TRANSLATE_NOOP("Labels", "Comment"),
    };
    if (nSection < 0 || nSection >= COL_COUNT)
        return QVariant();
    return QCoreApplication::translate("Labels", s_titles[nSection]);
}
