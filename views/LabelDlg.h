#pragma once
// "Label": names an address or a range of the session's labels, or edits the label the caret
// is in. Name, address, length, type and comment; a refused entry is told beside its field
// and nothing changes in the set.

#include "drive/Label.h"
#include "platform/DialogForm.h"

#include <QDialog>
#include <QString>

class CLabelSet;
class CNumEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLabelDlg : public QDialog
{
    Q_OBJECT

public:
    // Adds to pLabels, or replaces the label named strEditing when that is given.
    CLabelDlg(CLabelSet* pLabels, const QString& strEditing, QWidget* pParent = nullptr);

    // The fields' start: a label's values, or the caret's address and the selection's length.
    void SetLabel(const SLabel& label);

    // Checks the fields and adds or replaces the label; refused, it tells why beside the field
    // at fault and keeps the dialog open.
    void OnOK();

    QLineEdit* NameEdit() const { return m_pEditName; }
    CNumEdit* AddressEdit() const { return m_pEditAddress; }
    CNumEdit* LengthEdit() const { return m_pEditLength; }
    QComboBox* TypeCombo() const { return m_pComboType; }
    QLineEdit* CommentEdit() const { return m_pEditComment; }
    QPushButton* OkButton() const { return m_pBtnOk; }
    // The reason shown beside a field; empty when it has none.
    QString Reason(const QWidget* pField) const;

private:
    // Why a field's text is no good, with the field; false when the label was made.
    bool ReadFields(SLabel& label);
    void Refuse(QWidget* pField, const QString& strReason);

    CLabelSet* m_pLabels;
    QString m_strEditing;
    CFieldReasons m_reasons;
    QLineEdit* m_pEditName = nullptr;
    CNumEdit* m_pEditAddress = nullptr;
    CNumEdit* m_pEditLength = nullptr;
    QComboBox* m_pComboType = nullptr;
    QLineEdit* m_pEditComment = nullptr;
    QPushButton* m_pBtnOk = nullptr;
};
