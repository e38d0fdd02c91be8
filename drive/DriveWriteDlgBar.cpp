#include "drive/DriveWriteDlgBar.h"

#include "drive/DriveMemory.h"
#include "drive/DriveWrite.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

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
    Q_ASSERT(controls.AllBound());
    connect(m_pBtnWrite, &QPushButton::clicked, this, &CDriveWriteDlgBar::OnBnClickedWrite);
}

void CDriveWriteDlgBar::SetRouted(bool bRouted)
{
    m_bRouted = bRouted;
    m_pBtnWrite->setEnabled(bRouted);
}

void CDriveWriteDlgBar::OnBnClickedWrite()
{
    if (!m_bRouted)
        return;
    SDriveWrite write;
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
}
