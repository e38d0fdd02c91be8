/*
 * One value is written per click, or per Return in either box, directly on the calling thread. The
 * handler checks the typed text, hands the result to the link's memory object and announces
 * success last. A refusal is kept for LastRefusal and passed to the link's reports if there are
 * any.
 */
#include "drive/DriveWriteDlgBar.h"

#include "drive/DriveMemory.h"
#include "drive/DriveWrite.h"
#include "platform/DialogTemplate.h"
#include "platform/Strings.h"
#include "res/DialogTemplates.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

CDriveWriteDlgBar::CDriveWriteDlgBar(QWidget* pParent)
    : QWidget(pParent)
{
    CDialogControls controls = BuildDialog(DialogTemplate(IDD_DRIVE_WRITE), this);
    controls.Bind(IDC_EDIT_ADDRESS, m_pEditAddress);
    controls.Bind(IDC_EDIT_DATA, m_pEditData);
    controls.Bind(IDC_WRITE, m_pBtnWrite);
    controls.Bind(IDC_16BITS, m_pCheck16Bits);
    // The constructor uses these pointers at once, so a control missing from the template has to
    // show up here.
    Q_ASSERT(controls.AllBound());
    connect(m_pBtnWrite, &QPushButton::clicked, this, &CDriveWriteDlgBar::OnBnClickedWrite);
    connect(m_pEditAddress, &QLineEdit::returnPressed, this, &CDriveWriteDlgBar::OnBnClickedWrite);
    connect(m_pEditData, &QLineEdit::returnPressed, this, &CDriveWriteDlgBar::OnBnClickedWrite);

    // Two bare boxes say nothing: each names what it takes.
    m_pEditAddress->setPlaceholderText(LoadString(IDS_WRITE_ADDRESS_HINT));
    m_pEditData->setPlaceholderText(LoadString(IDS_WRITE_VALUE_HINT));
    m_pEditAddress->setToolTip(LoadString(IDS_WRITE_ADDRESS_TIP));
    m_pEditData->setToolTip(LoadString(IDS_WRITE_VALUE_TIP));
    m_pCheck16Bits->setToolTip(LoadString(IDS_WRITE_16BITS_TIP));
    m_pBtnWrite->setToolTip(LoadString(IDS_WRITE_BUTTON_TIP));
}

void CDriveWriteDlgBar::SetRouted(bool bRouted)
{
    m_bRouted = bRouted;
    m_pBtnWrite->setEnabled(bRouted);
}

void CDriveWriteDlgBar::OnBnClickedWrite()
{
    // Greying the button is not enough: Return in a box calls this slot directly, so the flag is
    // tested too.
    if (!m_bRouted)
        return;
    SDriveWrite write;
    // The old refusal is dropped before the checks, so a write that passes them leaves none
    // behind.
    m_lastRefusal = SRefusal();
    if (CheckDriveWrite(m_pEditAddress->text(), m_pEditData->text(), m_pCheck16Bits->isChecked(), write,
                        &m_lastRefusal)) {
        if (m_link.Reports())
            m_link.Reports()->Refused(m_lastRefusal);
        return;
    }

    // The controller in the link now, held for the write: a reconnect may replace it meanwhile.
    if (!m_link.Memory().Write(write))
        return;
    if (m_link.Reports())
        m_link.Reports()->UpdateView();
    // Reached when the byte or bytes are on the drive; a refused or failed write has returned
    // earlier and emits nothing.
    emit Written();
}
