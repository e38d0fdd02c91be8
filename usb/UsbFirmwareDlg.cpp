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
    CDialogControls controls = BuildDialog(DialogTemplate(IDD_USB_FIRMWARE), this);
    controls.Bind(IDC_RADIO_FLASH, m_pRadioFlash);
    controls.Bind(IDC_RADIO_RAM, m_pRadioRam);
    controls.Bind(IDC_FIRMWARE, m_pBtnFirmware);
    controls.Bind(IDC_EXECUTE, m_pBtnExecute);
    controls.Bind(IDC_RESET, m_pBtnReset);
    controls.Bind(IDCANCEL, m_pBtnCancel);
    Q_ASSERT(controls.AllBound());

    m_pRadioFlash->setChecked(true);
    // No OK: Cancel, Escape or the close box are the only ways out, and Enter presses nothing.
    const std::pair<QPushButton*, void (CUsbFirmwareDlg::*)()> handlers[] = {
        {m_pBtnFirmware, &CUsbFirmwareDlg::OnFirmware},
        {m_pBtnExecute, &CUsbFirmwareDlg::OnExecute},
        {m_pBtnReset, &CUsbFirmwareDlg::OnReset},
        {m_pBtnCancel, &QDialog::reject},
    };
    for (const auto& [pButton, pfnHandler] : handlers) {
        pButton->setAutoDefault(false);
        pButton->setDefault(false);
        connect(pButton, &QPushButton::clicked, this, pfnHandler);
    }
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
    const bool bFlash = m_pRadioFlash->isChecked();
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
