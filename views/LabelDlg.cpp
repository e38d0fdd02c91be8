/*
 * Builds the label form and turns its fields into an SLabel that is added to the set or put in
 * place of the one being edited. On OK the old reasons are cleared, ReadFields parses the texts,
 * LabelProblem checks the values together, and the set's Add or Replace has the last word. The
 * first step that fails shows its reason beside one field and leaves the dialog open. accept() is
 * reached only once the set has taken the label.
 */
#include "views/LabelDlg.h"

#include "drive/LabelSet.h"
#include "drive/WindowNumber.h"
#include "platform/NumEdit.h"
#include "platform/ValueType.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The combo's entries after "none", in the order the types are usually thought of.
const char* const s_typeNames[] = {"u8",    "i8",    "u16",   "i16",   "u32",  "i32",
                                   "u16le", "i16le", "u32le", "i32le"};

// QT_TRANSLATE_NOOP at the call sites only marks the text and yields it unchanged; the lookup
// happens here, so the "Reasons" context must be the same in both places.
QString ReasonText(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

} // namespace

CLabelDlg::CLabelDlg(CLabelSet* pLabels, const QString& strEditing, QWidget* pParent)
    : QDialog(pParent), m_pLabels(pLabels), m_strEditing(strEditing)
{
    setWindowTitle(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Label")));
    m_pEditName = new QLineEdit(this);
    m_pEditAddress = new CNumEdit(this);
    m_pEditLength = new CNumEdit(this);
    // Entry 0 is "none", ahead of the type names; ReadFields relies on this when it takes an index
    // above 0 as a type.
    m_pComboType = new QComboBox(this);
    m_pComboType->addItem(DialogText(QT_TRANSLATE_NOOP("Dialogs", "none")));
    for (const char* pszType : s_typeNames)
        m_pComboType->addItem(QString::fromLatin1(pszType));
    m_pEditComment = new QLineEdit(this);
    // Room for one and a half times a full 32-bit hex address in the field's own font.
    m_pEditAddress->setMinimumWidth(m_pEditAddress->fontMetrics().horizontalAdvance(QStringLiteral("0x00000000")) * 3 / 2);

    auto* pForm = new QFormLayout;
    pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto addRow = [this, pForm](const char* pszLabel, QWidget* pField) {
        auto* pRow = new QHBoxLayout;
        pRow->addWidget(pField, 1);
        // Beside the field, as the transfer dialogs tell a refusal.
        pRow->addWidget(m_reasons.Add(this, pField));
        // The form row holds a layout, not the field itself, so the label is tied to its field by
        // hand; without the buddy the & shortcut would not move the focus there.
        auto* pLabel = new QLabel(DialogText(pszLabel), this);
        pLabel->setBuddy(pField);
        pForm->addRow(pLabel, pRow);
    };
    addRow(QT_TRANSLATE_NOOP("Dialogs", "&Name"), m_pEditName);
    addRow(QT_TRANSLATE_NOOP("Dialogs", "&Address"), m_pEditAddress);
    addRow(QT_TRANSLATE_NOOP("Dialogs", "&Length"), m_pEditLength);
    addRow(QT_TRANSLATE_NOOP("Dialogs", "&Type"), m_pComboType);
    addRow(QT_TRANSLATE_NOOP("Dialogs", "&Comment"), m_pEditComment);

    auto* pButtons = new QDialogButtonBox(this);
    m_pBtnOk = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "OK"), QDialogButtonBox::AcceptRole, true);
    QPushButton* pCancel = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), QDialogButtonBox::RejectRole);
    connect(m_pBtnOk, &QPushButton::clicked, this, &CLabelDlg::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addStretch();
    pLayout->addWidget(pButtons);
}

void CLabelDlg::SetLabel(const SLabel& label)
{
    m_pEditName->setText(label.strName);
    m_pEditAddress->setText(QString::asprintf("0x%X", label.nAddress));
    m_pEditLength->setText(QString::number(label.nLength));
    // findText gives -1 for a name the combo lacks; qMax turns that into 0, so such a type shows
    // as "none" rather than as a blank combo.
    m_pComboType->setCurrentIndex(label.type ? qMax(0, m_pComboType->findText(ValueTypeName(*label.type))) : 0);
    m_pEditComment->setText(label.strComment);
}

QString CLabelDlg::Reason(const QWidget* pField) const
{
    const QLabel* pLabel = m_reasons.Label(pField);
    return pLabel != nullptr ? pLabel->text() : QString();
}

void CLabelDlg::Refuse(QWidget* pField, const QString& strReason)
{
    m_reasons.Show(pField, strReason);
    pField->setFocus();
}

// Reads the fields in turn and stops at the first bad one, so after false the label may be partly
// filled and must not be used.
bool CLabelDlg::ReadFields(SLabel& label)
{
    label.strName = m_pEditName->text().trimmed();
    if (!IsLabelName(label.strName)) {
        Refuse(m_pEditName, ReasonText(QT_TRANSLATE_NOOP("Reasons", "A name starts with a letter or _, then letters, digits, _ or .")));
        return false;
    }
    if (!GetWindowNumber(m_pEditAddress, label.nAddress)) {
        Refuse(m_pEditAddress, ReasonText(QT_TRANSLATE_NOOP("Reasons", "Address must be a number (hex 0x\u2026, or decimal)")));
        return false;
    }
    // The type has to be known before the length, because an empty length takes the default for
    // that type. With "none" chosen label.type is left as it came in, which from OnOK is a fresh
    // label's.
    if (m_pComboType->currentIndex() > 0)
        label.type = ParseValueType(m_pComboType->currentText());
    if (m_pEditLength->text().trimmed().isEmpty()) {
        label.nLength = DefaultLabelLength(label.type);
    } else if (!GetWindowNumber(m_pEditLength, label.nLength)) {
        Refuse(m_pEditLength, ReasonText(QT_TRANSLATE_NOOP("Reasons", "Length must be a number (hex 0x\u2026, or decimal)")));
        return false;
    }
    label.strComment = m_pEditComment->text().trimmed();
    return true;
}

void CLabelDlg::OnOK()
{
    // Reasons from an earlier try would otherwise stay beside fields that have since been
    // corrected.
    m_reasons.Clear();
    SLabel label;
    if (!ReadFields(label) || m_pLabels == nullptr)
        return;
    // The set's own checks decide; the reason goes beside the field it is about.
    const QString strProblem = LabelProblem(label);
    if (!strProblem.isEmpty()) {
        // LabelProblem returns only a text, so the field at fault is worked out from the values. A
        // length of 2 with a four-byte type points at the length; a line break in the comment
        // points there; whatever is left is put down to the address.
        QWidget* pField = m_pEditAddress;
        if (label.nLength == 0 || (label.type && label.nLength < std::uint32_t(label.type->nBytes)))
            pField = m_pEditLength;
        else if (label.strComment.contains(QLatin1Char('\n')))
            pField = m_pEditComment;
        Refuse(pField, strProblem);
        return;
    }
    QString strWhy;
    // Replace finds the label by its old name, so the name field may hold a new one and the edit
    // is then also a rename.
    const bool bDone = m_strEditing.isEmpty() ? m_pLabels->Add(label, &strWhy) : m_pLabels->Replace(m_strEditing, label, &strWhy);
    if (!bDone) {
        // The name is the only thing left the set can refuse: it is another label's.
        Refuse(m_pEditName, strWhy);
        return;
    }
    accept();
}
