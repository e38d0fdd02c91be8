#include "drive/DriveWriteDlgBar.h"

#include "drive/DriveMemory.h"
#include "drive/DriveWrite.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QAbstractButton>
#include <QLineEdit>

CDriveWriteDlgBar::CDriveWriteDlgBar(QWidget* pParent)
    : QWidget(pParent)
{
    BuildDialog(DialogTemplate(IDD_DRIVE_WRITE), this);
    if (auto* pWrite = GetDlgItemAs<QAbstractButton>(this, IDC_WRITE))
        connect(pWrite, &QAbstractButton::clicked, this, &CDriveWriteDlgBar::OnBnClickedWrite);
}

void CDriveWriteDlgBar::SetRouted(bool bRouted)
{
    m_bRouted = bRouted;
    if (auto* pWrite = GetDlgItem(this, IDC_WRITE))
        pWrite->setEnabled(bRouted);
}

void CDriveWriteDlgBar::OnBnClickedWrite()
{
    if (!m_bRouted)
        return;
    const auto* pAddress = GetDlgItemAs<QLineEdit>(this, IDC_EDIT_ADDRESS);
    const auto* pData = GetDlgItemAs<QLineEdit>(this, IDC_EDIT_DATA);
    const auto* p16Bits = GetDlgItemAs<QAbstractButton>(this, IDC_16BITS);
    if (pAddress == nullptr || pData == nullptr || p16Bits == nullptr)
        return;

    SDriveWrite write;
    if (const EStatusCode nStatus = CheckDriveWrite(pAddress->text(), pData->text(), p16Bits->isChecked(), write)) {
        if (m_link.Reports())
            m_link.Reports()->Error(nStatus);
        return;
    }

    // The controller in the link now, held for the write: a reconnect may replace it meanwhile.
    if (!m_link.Memory().Write(write))
        return;
    if (m_link.Reports())
        m_link.Reports()->UpdateView();
}
