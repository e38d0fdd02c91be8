#include "drive/DriveDownloadDlg.h"

#include "drive/DownloadWorker.h"
#include "drive/WindowNumber.h"
#include "platform/NumEdit.h"
#include "drive/RangeRules.h"
#include "platform/RegisteredMessages.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>

namespace {

// CNumEdit adds nothing to QLineEdit, not even a meta-object, so qobject_cast cannot find it.
CNumEdit* NumEditItem(const QWidget* pHost, int nId)
{
    return dynamic_cast<CNumEdit*>(GetDlgItem(pHost, nId));
}

} // namespace

CDriveDownloadDlg::CDriveDownloadDlg(QWidget* pParent)
    : CTransferDlgBase(pParent, UWM_THREAD2_FINISHED, g_bCancelDownload)
{
    BuildDialog(DialogTemplate(IDD_DRIVE_DOWNLOAD), this);
    m_pEditStart = NumEditItem(this, IDC_EDIT_START);
    m_pEditEnd = NumEditItem(this, IDC_EDIT_END);
    m_pEditLength = NumEditItem(this, IDC_EDIT_LENGTH);
    m_pRadioEndAddr = GetDlgItemAs<QRadioButton>(this, IDC_END_ADDR);
    m_pBtnDownload = GetDlgItemAs<QPushButton>(this, IDC_DOWNLOAD);
    SetActionButton(m_pBtnDownload);
    Q_ASSERT(m_pEditStart && m_pEditEnd && m_pEditLength && m_pRadioEndAddr && m_pBtnDownload);

    connect(m_pBtnDownload, &QPushButton::clicked, this, [this] { OnBnClickedDownload(); });
    connect(m_pRadioEndAddr, &QRadioButton::clicked, this, [this] { OnBnClickedEndAddr(); });
    if (auto* pLength = GetDlgItemAs<QRadioButton>(this, IDC_LENGTH))
        connect(pLength, &QRadioButton::clicked, this, [this] { OnBnClickedLength(); });
    if (auto* pCancel = GetDlgItemAs<QPushButton>(this, IDCANCEL))
        connect(pCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    OnInitDialog();
}

void CDriveDownloadDlg::OnInitDialog()
{
    m_pRadioEndAddr->setChecked(true);
    m_pEditLength->setEnabled(false);
}

void CDriveDownloadDlg::SetRange(std::uint32_t nStart, std::uint32_t nEnd)
{
    m_pEditStart->setText(QString::asprintf("0x%X", nStart));
    m_pEditEnd->setText(QString::asprintf("0x%X", nEnd));
    m_pRadioEndAddr->setChecked(true);
    OnBnClickedEndAddr();
}

void CDriveDownloadDlg::OnBnClickedEndAddr()
{
    m_pEditLength->setEnabled(false);
    m_pEditEnd->setEnabled(true);
}

void CDriveDownloadDlg::OnBnClickedLength()
{
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(true);
}

void CDriveDownloadDlg::OnBnClickedDownload()
{
    if (IsWorkerRunning())
        return;
    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = m_pEditStart->text();
    input.mode = m_pRadioEndAddr->isChecked() ? ERangeMode::EndAddress : ERangeMode::Length;
    input.strEnd = m_pEditEnd->text();
    input.strLength = m_pEditLength->text();
    SRange range;
    if (const unsigned nStatus = CheckRange(input, range)) {
        PostMessage(AfxGetMainWnd(), UWM_SET_ERROR, nStatus, 0);
        return;
    }

    const QString strFileName = PromptForFile(FolderOf(m_strFileName));
    if (strFileName.isEmpty())
        return;
    m_strFileName = strFileName;

    auto* pParams = new TransferParams;
    pParams->hMainWnd = AfxGetMainWnd();
    pParams->pFileName = new QString(strFileName);
    pParams->nStart = range.nStart;
    pParams->nEnd = range.nEnd;
    StartWorker(DownloadThreadProc, pParams);
}

QString CDriveDownloadDlg::PromptForFile(const QString& strInitialDir)
{
    // The name box starts empty and an existing file is replaced only after the dialog's own
    // question: a download must not overwrite the previous one by a stray Enter.
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save file"), strInitialDir,
                                        QStringLiteral("Binary files (*.bin)"));
}

