#include "usb/UsbFirmwareDlg.h"

#include "platform/DialogForm.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "usb/FirmwareLoader.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
    setWindowTitle(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Usb firmware")));
    // Where "Firmware" loads the file; "Execute" and "Reset" act on what the adapter holds.
    m_pRadioFlash = new QRadioButton(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Flash")), this);
    m_pRadioRam = new QRadioButton(DialogText(QT_TRANSLATE_NOOP("Dialogs", "RAM")), this);
    auto* pTargets = new QButtonGroup(this);
    pTargets->addButton(m_pRadioFlash);
    pTargets->addButton(m_pRadioRam);
    auto* pTargetBox = new QVBoxLayout;
    pTargetBox->addWidget(m_pRadioFlash);
    pTargetBox->addWidget(m_pRadioRam);
    auto* pForm = new QFormLayout;
    pForm->addRow(new QLabel(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Load into")), this), pTargetBox);

    // No OK: Cancel, Escape or the close box are the only ways out, and Enter presses nothing.
    auto* pButtons = new QDialogButtonBox(this);
    m_pBtnFirmware = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Firmware"), QDialogButtonBox::ActionRole);
    m_pBtnExecute = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Execute"), QDialogButtonBox::ActionRole);
    m_pBtnReset = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Reset"), QDialogButtonBox::ActionRole);
    m_pBtnCancel = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), QDialogButtonBox::RejectRole);

    // Why the last file was refused, on one line: the status bar's text alone does not say.
    m_pReason = new QLabel(this);
    m_pReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = m_pReason->palette();
    palette.setColor(QPalette::WindowText, ErrorTextColor(palette));
    m_pReason->setPalette(palette);
    m_pReason->hide();

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pReason);
    pLayout->addStretch();
    pLayout->addWidget(pButtons);

    m_pRadioFlash->setChecked(true);
    const std::pair<QPushButton*, void (CUsbFirmwareDlg::*)()> handlers[] = {
        {m_pBtnFirmware, &CUsbFirmwareDlg::OnFirmware},
        {m_pBtnExecute, &CUsbFirmwareDlg::OnExecute},
        {m_pBtnReset, &CUsbFirmwareDlg::OnReset},
        {m_pBtnCancel, &QDialog::reject},
    };
    for (const auto& [pButton, pfnHandler] : handlers)
        connect(pButton, &QPushButton::clicked, this, pfnHandler);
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
    SRefusal refusal;
    LoadFirmwareFile(strPath, bFlash ? EFirmwareTarget::Flash : EFirmwareTarget::Ram, *m_pLink, m_pReporter.get(), confirm,
                     &refusal);
    m_pReason->setText(refusal.strReason);
    m_pReason->setVisible(!refusal.strReason.isEmpty());
}

void CUsbFirmwareDlg::OnExecute()
{
    ExecuteAdapterFirmware(*m_pLink, m_pReporter.get());
}

void CUsbFirmwareDlg::OnReset()
{
    ResetAdapter(*m_pLink, m_pReporter.get());
}
