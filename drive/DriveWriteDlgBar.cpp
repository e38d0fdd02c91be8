#include "drive/DriveWriteDlgBar.h"

#include "drive/NumberParse.h"
#include "drive/RangeRules.h"
#include "platform/RegisteredMessages.h"
#include "res/DialogTemplates.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <cstdint>

void DriveWriteValue(unsigned nData, bool b16Bits, unsigned& nValue, unsigned& nWidth)
{
    if (b16Bits) {
        nValue = ((nData & 0xFFu) << 8) | ((nData >> 8) & 0xFFu);
        nWidth = 2;
    } else {
        nValue = nData & 0xFFu;
        nWidth = 1;
    }
}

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
    const HWND hMainWnd = AfxGetMainWnd();
    const auto* pAddress = GetDlgItemAs<QLineEdit>(this, IDC_EDIT_ADDRESS);
    const auto* pData = GetDlgItemAs<QLineEdit>(this, IDC_EDIT_DATA);
    const auto* p16Bits = GetDlgItemAs<QAbstractButton>(this, IDC_16BITS);
    if (pAddress == nullptr || pData == nullptr || p16Bits == nullptr)
        return;

    std::uint32_t nAddress = 0;
    if (const unsigned nStatus = CheckWriteAddress(pAddress->text(), nAddress); nStatus != STATUS_OK) {
        PostMessage(hMainWnd, UWM_SET_ERROR, nStatus, 0);
        return;
    }
    std::uint32_t nData = 0;
    if (!ParseNumber(pData->text(), nData)) {
        PostMessage(hMainWnd, UWM_SET_ERROR, STATUS_INVALID_DATA, 0);
        return;
    }
    unsigned nValue = 0;
    unsigned nWidth = 0;
    DriveWriteValue(nData, p16Bits->isChecked(), nValue, nWidth);

    // A reference of our own: a reconnect may replace the global meanwhile.
    const UsbControllerPtr pController = g_pUsbController.Get();
    try {
        if (pController == nullptr)
            throw CUsbException();
        pController->WriteMemory(nAddress, nValue, nWidth);
    } catch (const CUsbException&) {
        ReportUsbFailure(pController.get(), hMainWnd);
        return;
    }
    PostMessage(hMainWnd, UWM_UPDATE_VIEW, 0, 0);
}
