#include "usb/UsbFirmwareDlg.h"

#include "platform/Strings.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"
#include "res/StringTable.h"
#include "usb/FirmwareLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

bool AskYesNo(QWidget* pParent, const QString& strCaption, const QString& strText)
{
    return QMessageBox::question(pParent, strCaption, strText, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

CUsbFirmwareDlg::CUsbFirmwareDlg(QWidget* pParent)
    : QDialog(pParent), m_fnChooseFile(ShowFileDialog), m_fnConfirm(AskYesNo)
{
    BuildDialog(DialogTemplate(IDD_USB_FIRMWARE), this);

    if (auto* pFlash = GetDlgItemAs<QRadioButton>(this, IDC_RADIO_FLASH))
        pFlash->setChecked(true);
    // No OK: Cancel, Escape or the close box are the only ways out, and Enter presses nothing.
    const std::pair<int, void (CUsbFirmwareDlg::*)()> handlers[] = {
        {IDC_FIRMWARE, &CUsbFirmwareDlg::OnFirmware},
        {IDC_EXECUTE, &CUsbFirmwareDlg::OnExecute},
        {IDC_RESET, &CUsbFirmwareDlg::OnReset},
        {IDCANCEL, &QDialog::reject},
    };
    for (const auto& [nId, pfnHandler] : handlers) {
        if (auto* pButton = GetDlgItemAs<QPushButton>(this, nId)) {
            pButton->setAutoDefault(false);
            pButton->setDefault(false);
            connect(pButton, &QPushButton::clicked, this, pfnHandler);
        }
    }
}

bool CUsbFirmwareDlg::IsFlashChecked() const
{
    const auto* pFlash = GetDlgItemAs<QRadioButton>(this, IDC_RADIO_FLASH);
    return pFlash != nullptr && pFlash->isChecked();
}

void CUsbFirmwareDlg::OnFirmware()
{
    // The folder of the last file; the file itself is not preselected.
    QString strFolder = m_strFirmwarePath;
    if (!strFolder.isEmpty() && QFileInfo(strFolder).isFile())
        strFolder = QFileInfo(strFolder).absolutePath();
    const QString strPath = m_fnChooseFile(this, {EFileDialog::Open, LoadString(IDS_OPEN_FILE), strFolder, LoadString(IDS_BINARY_FILTER)});
    if (strPath.isEmpty())
        return;
    m_strFirmwarePath = strPath;

    // A flash replaces what the adapter boots: the file is named once more before it goes.
    // A RAM load leaves the flash alone and is not asked about.
    const bool bFlash = IsFlashChecked();
    FirmwareConfirm confirm;
    if (bFlash) {
        confirm = [this](const QString& strFile, const SFirmwareImage& image) {
            // One arg() call: a "%2" in the file name must stay as it is.
            const QString strText = LoadString(IDS_FIRMWARE_REPLACE)
                                        .arg(QDir::toNativeSeparators(strFile), QString::number(image.nFileLength));
            return m_fnConfirm(this, windowTitle(), strText);
        };
    }
    LoadFirmwareFile(strPath, bFlash ? EFirmwareTarget::Flash : EFirmwareTarget::Ram, *m_pLink, m_pReporter.get(), confirm);
}

void CUsbFirmwareDlg::OnExecute()
{
    ExecuteAdapterFirmware(*m_pLink, m_pReporter.get());
}

void CUsbFirmwareDlg::OnReset()
{
    ResetAdapter(*m_pLink, m_pReporter.get());
}
