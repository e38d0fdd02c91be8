#include "views/DriveGotoDlg.h"

#include "drive/WindowNumber.h"
#include "platform/NumEdit.h"
#include "platform/StatusCodes.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

CDriveGotoDlg::CDriveGotoDlg(QWidget* pParent) : QDialog(pParent)
{
    CDialogControls controls = BuildDialog(DialogTemplate(IDD_DRIVE_GOTO), this);
    controls.Bind(IDC_EDIT_ADDRESS, m_pEditAddress);
    controls.Bind(IDC_GOTO_ERROR, m_pError);
    controls.Bind(IDC_GOTO, m_pBtnGoto);
    controls.Bind(IDCANCEL, m_pBtnCancel);
    Q_ASSERT(controls.AllBound());
    // The reason stands until the address is changed.
    connect(m_pEditAddress, &QLineEdit::textEdited, m_pError, &QLabel::clear);
    connect(m_pBtnGoto, &QPushButton::clicked, this, &CDriveGotoDlg::OnGotoButton);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDriveGotoDlg::OnGotoButton()
{
    OnOK();
}

void CDriveGotoDlg::OnOK()
{
    EStatusCode nStatus = STATUS_OK;
    if (!GetWindowNumber(m_pEditAddress, m_nAddress))
        nStatus = STATUS_INVALID_ADDRESS;
    else if (m_nAddress < m_nMinAddress || m_nAddress >= m_nMaxAddress)
        nStatus = STATUS_INVALID_ADDRESS;
    if (nStatus != STATUS_OK) {
        // In the dialog too: the status bar may be hidden, or covered by it.
        m_pError->setText(StatusText(nStatus));
        if (m_pReporter) {
            const QString strReason = QCoreApplication::translate("Reasons", "Address must lie in %1%2%3")
                                          .arg(QString::asprintf("0x%X", m_nMinAddress), QChar(0x2013),
                                               QString::asprintf("0x%X", m_nMaxAddress - 1));
            m_pReporter->Refused(SRefusal{nStatus, ERefusalField::Address, strReason});
        }
        return;
    }
    accept();
}

void CDriveGotoDlg::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        // Enter means OK, unless a button has the focus: then it presses that button.
        if (auto* pButton = qobject_cast<QPushButton*>(focusWidget()))
            pButton->click();
        else
            OnOK();
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}
