/*
 * Asks for an address and accepts it only inside the range the caller set. The Goto button and the
 * Enter key both end in OnOK(), which reads the edit as a number, then as a label name, and checks
 * the range. A refusal is shown under the edit, passed to the reporter if there is one, and leaves
 * the dialog open. The caller sets m_nMinAddress and m_nMaxAddress first: with both at their
 * initial 0, every address is refused.
 */
#include "views/DriveGotoDlg.h"

#include "drive/LabelSet.h"
#include "drive/WindowNumber.h"
#include "platform/NumEdit.h"
#include "platform/StatusCodes.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDriveGotoDlg::CDriveGotoDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Drive goto")));
    // The label says what the edit takes; the line under the edit tells why an address was refused.
    auto* pLabel = new QLabel(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Address (hex 0x\u2026, or decimal)")), this);
    m_pEditAddress = new CNumEdit(this);
    m_pEditAddress->setMinimumWidth(m_pEditAddress->fontMetrics().horizontalAdvance(QStringLiteral("0x00000000")) * 3 / 2);
    pLabel->setBuddy(m_pEditAddress);
    m_pError = m_reasons.Add(this, m_pEditAddress);
    auto* pForm = new QFormLayout;
    pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pForm->addRow(pLabel, m_pEditAddress);
    // The null label leaves the first column blank, so that the reason stands right under the
    // edit.
    pForm->addRow(static_cast<QWidget*>(nullptr), m_pError);

    // No default button: Enter goes to OnOK through keyPressEvent.
    auto* pButtons = new QDialogButtonBox(this);
    // A button with the action role does not close the dialog by itself, so OnOK() can refuse the
    // address and keep it open.
    m_pBtnGoto = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Goto"), QDialogButtonBox::ActionRole);
    m_pBtnCancel = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), QDialogButtonBox::RejectRole);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addStretch();
    pLayout->addWidget(pButtons);

    connect(m_pBtnGoto, &QPushButton::clicked, this, &CDriveGotoDlg::OnGotoButton);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDriveGotoDlg::SetLabels(const CLabelSet* pLabels)
{
    // Only the pointer is kept: the set must outlive its use here, or be replaced through another
    // call. OnOK() looks names up in it when the address is confirmed.
    m_pLabels = pLabels;
    if (pLabels == nullptr || pLabels->IsEmpty()) {
        m_pEditAddress->setCompleter(nullptr);
        return;
    }
    // The completer gets a copy of the names as they are now. Labels added to the set later are
    // completed only after SetLabels() is called again.
    QStringList names;
    for (const SLabel& label : pLabels->Labels())
        names << label.strName;
    // The edit is the completer's parent, so the completer is deleted with it at the latest.
    auto* pCompleter = new QCompleter(names, m_pEditAddress);
    pCompleter->setCaseSensitivity(Qt::CaseSensitive);
    m_pEditAddress->setCompleter(pCompleter);
}

void CDriveGotoDlg::SetAddress(std::uint32_t nAddress)
{
    // The 0x prefix marks the digits as hex, since the edit takes decimal numbers too.
    m_pEditAddress->setText(QString::asprintf("0x%X", nAddress));
    m_pEditAddress->selectAll();
}

void CDriveGotoDlg::ShowFieldReason(QWidget* pField, const QString& strReason)
{
    m_reasons.Show(pField, strReason);
}

void CDriveGotoDlg::ClearReasons()
{
    m_reasons.Clear();
}

void CDriveGotoDlg::OnGotoButton()
{
    OnOK();
}

void CDriveGotoDlg::OnOK()
{
    EStatusCode nStatus = STATUS_OK;
    // A number, or else a label's name (a name never reads as a number, so neither hides the other).
    if (!GetWindowNumber(m_pEditAddress, m_nAddress)) {
        // Blanks around a name are dropped before the lookup. Without a label set, text that is
        // not a number is refused.
        const std::optional<std::uint32_t> labelled =
            m_pLabels != nullptr ? m_pLabels->ResolveAddress(m_pEditAddress->text().trimmed()) : std::nullopt;
        if (labelled)
            m_nAddress = *labelled;
        else
            nStatus = STATUS_INVALID_ADDRESS;
    }
    // The range holds for numbers and labels alike, and its end is exclusive. With 0x80000 and
    // 0x100000 as limits, 0xFFFFF is accepted and 0x100000 is not.
    if (nStatus == STATUS_OK && (m_nAddress < m_nMinAddress || m_nAddress >= m_nMaxAddress))
        nStatus = STATUS_INVALID_ADDRESS;
    // An unknown name and an address out of range get the same reason. m_nAddress may already hold
    // the refused value here, which is why callers may read it only after the dialog was accepted.
    if (nStatus != STATUS_OK) {
        // In the dialog too: the status bar may be hidden, or covered by it.
        const QString strReason = QCoreApplication::translate("Reasons", "Address must lie in %1%2%3")
                                      .arg(QString::asprintf("0x%X", m_nMinAddress), QChar(0x2013),
                                           QString::asprintf("0x%X", m_nMaxAddress - 1));
        // The limit shown is the last address accepted, one below m_nMaxAddress: for the limits
        // above, 0x80000–0xFFFFF.
        ShowFieldReason(m_pEditAddress, strReason);
        if (m_pReporter)
            m_pReporter->Refused(SRefusal{nStatus, ERefusalField::Address, strReason});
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
        // Enter stops here. QDialog's own handler could press a default button for it, and the
        // address would be handled a second time.
        pEvent->accept();
        return;
    }
    // Other keys keep their usual meaning in a dialog, such as Escape to reject it.
    QDialog::keyPressEvent(pEvent);
}
