#include "drive/DriveUploadDlg.h"

#include "drive/MemoryVerify.h"
#include "drive/WindowNumber.h"
#include "platform/NumEdit.h"
#include "drive/RangeRules.h"
#include "drive/UploadWorker.h"
#include "platform/RegisteredMessages.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

namespace {

// The organisation and application the recent-file list is stored under.
QSettings OpenSettings()
{
    return QSettings(QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("Morvel"));
}

const QString s_strVerifyKey = QStringLiteral("Drive upload/Verify");

// CNumEdit adds nothing to QLineEdit, not even a meta-object, so qobject_cast cannot find it.
CNumEdit* NumEditItem(const QWidget* pHost, int nId)
{
    return dynamic_cast<CNumEdit*>(GetDlgItem(pHost, nId));
}

} // namespace

CDriveUploadDlg::CDriveUploadDlg(QWidget* pParent)
    : CTransferDlgBase(pParent, UWM_THREAD3_FINISHED, g_bCancelUpload)
{
    BuildDialog(DialogTemplate(IDD_DRIVE_UPLOAD), this);
    m_pRadioEndAddr = GetDlgItemAs<QRadioButton>(this, IDC_END_ADDR);
    m_pRadioLength = GetDlgItemAs<QRadioButton>(this, IDC_LENGTH);
    m_pRadioFileLength = GetDlgItemAs<QRadioButton>(this, IDC_FILE_LENGTH);
    m_pEditStart = NumEditItem(this, IDC_EDIT_START);
    m_pEditEnd = NumEditItem(this, IDC_EDIT_END);
    m_pEditLength = NumEditItem(this, IDC_EDIT_LENGTH);
    m_pBtnUpload = GetDlgItemAs<QPushButton>(this, IDC_UPLOAD);
    m_pCheckVerify = GetDlgItemAs<QCheckBox>(this, IDC_VERIFY);
    SetActionButton(m_pBtnUpload);
    Q_ASSERT(m_pRadioEndAddr && m_pRadioLength && m_pRadioFileLength && m_pEditStart && m_pEditEnd
             && m_pEditLength && m_pBtnUpload && m_pCheckVerify);

    m_pCheckVerify->setChecked(OpenSettings().value(s_strVerifyKey, false).toBool());
    connect(m_pCheckVerify, &QCheckBox::toggled, this,
            [](bool bChecked) { OpenSettings().setValue(s_strVerifyKey, bChecked); });

    connect(m_pRadioEndAddr, &QRadioButton::clicked, this, [this] { OnBnClickedEndAddr(); });
    connect(m_pRadioLength, &QRadioButton::clicked, this, [this] { OnBnClickedLength(); });
    connect(m_pRadioFileLength, &QRadioButton::clicked, this, [this] { OnBnClickedFileLength(); });
    connect(m_pBtnUpload, &QPushButton::clicked, this, [this] { OnBnClickedUpload(); });
    if (auto* pCancel = GetDlgItemAs<QPushButton>(this, IDCANCEL))
        connect(pCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    OnInitDialog();
}

void CDriveUploadDlg::OnInitDialog()
{
    m_pRadioFileLength->setChecked(true);
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(false);
}

void CDriveUploadDlg::OnBnClickedEndAddr()
{
    m_pEditLength->setEnabled(false);
    m_pEditEnd->setEnabled(true);
}

void CDriveUploadDlg::OnBnClickedLength()
{
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(true);
}

void CDriveUploadDlg::OnBnClickedFileLength()
{
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(false);
}

void CDriveUploadDlg::OnBnClickedUpload()
{
    if (IsWorkerRunning())
        return;
    SRangeInput input;
    input.op = EDriveOperation::Upload;
    input.strStart = m_pEditStart->text();
    input.strEnd = m_pEditEnd->text();
    input.strLength = m_pEditLength->text();
    input.mode = m_pRadioEndAddr->isChecked() ? ERangeMode::EndAddress
        : m_pRadioLength->isChecked()         ? ERangeMode::Length
                                              : ERangeMode::FileLength;

    std::uint32_t nStart = 0;
    unsigned nStatus = CheckStart(input.op, input.strStart, nStart);
    QString strFileName;
    if (nStatus == STATUS_OK && input.mode == ERangeMode::FileLength) {
        // The file comes first here: its size decides the end.
        strFileName = PromptForFile(FolderOf(m_strFileName));
        if (strFileName.isEmpty())
            return;
        m_strFileName = strFileName;
        QFile file(strFileName);
        if (!file.open(QIODevice::ReadOnly))
            nStatus = STATUS_FILE_ERROR;
        else
            input.nFileLength = static_cast<std::uint64_t>(file.size());
    }
    SRange range;
    if (nStatus == STATUS_OK)
        nStatus = CheckRange(input, range);
    if (nStatus != STATUS_OK) {
        PostMessage(AfxGetMainWnd(), UWM_SET_ERROR, nStatus, 0);
        return;
    }

    if (input.mode != ERangeMode::FileLength) {
        strFileName = PromptForFile(FolderOf(m_strFileName));
        if (strFileName.isEmpty())
            return;
        m_strFileName = strFileName;
    }

    auto* pParams = new TransferParams;
    pParams->hMainWnd = AfxGetMainWnd();
    pParams->pFileName = new QString(strFileName);
    pParams->nStart = range.nStart;
    pParams->nEnd = range.nEnd;
    // Taken when the upload starts: toggling the box meanwhile changes the next upload only.
    m_pVerify = m_pCheckVerify->isChecked() ? std::make_shared<SVerifyReport>() : nullptr;
    pParams->pVerify = m_pVerify;
    setToolTip(QString());
    StartWorker(UploadThreadProc, pParams);
}

void CDriveUploadDlg::OnWorkerJoined()
{
    const std::shared_ptr<SVerifyReport> pVerify = std::move(m_pVerify);
    if (!pVerify || !pVerify->bCompared || pVerify->differences.empty())
        return;
    // The status bar says only " Verify failed"; the tool tip says where.
    const SVerifyDifference& first = pVerify->differences.front();
    setToolTip(QStringLiteral("Verify failed at 0x%1: drive 0x%2, file 0x%3; %4")
                   .arg(first.nAddress, 8, 16, QLatin1Char('0'))
                   .arg(first.nDrive, 2, 16, QLatin1Char('0'))
                   .arg(first.nFile, 2, 16, QLatin1Char('0'))
                   .arg(DifferenceCountText(pVerify->nDifferent)));
}

QString CDriveUploadDlg::PromptForFile(const QString& strInitialDir)
{
    // getOpenFileName accepts existing files only.
    return QFileDialog::getOpenFileName(this, QStringLiteral("Open file"), strInitialDir,
                                        QStringLiteral("Binary files (*.bin)"));
}

