#include "drive/DriveWriteDlgBar.h"

#include "drive/DriveMemory.h"
#include "drive/DriveWrite.h"
#include "platform/RegisteredMessages.h"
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
    const HWND hMainWnd = m_hReportTo;
    SDriveWrite write;
    if (const EStatusCode nStatus
        = CheckDriveWrite(m_pEditAddress->text(), m_pEditData->text(), m_pCheck16Bits->isChecked(), write)) {
        PostMessage(hMainWnd, UWM_SET_ERROR, nStatus, 0);
        return;
    }

    // The controller installed now, held for the write: a reconnect may replace it meanwhile.
    if (!CDriveMemory::Current(hMainWnd).Write(write))
        return;
    PostMessage(hMainWnd, UWM_UPDATE_VIEW, 0, 0);
}
