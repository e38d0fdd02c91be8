#include "drive/DriveDownloadDlg.h"

#include "drive/DownloadWorker.h"
#include "platform/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "platform/Strings.h"
#include "res/DialogTemplates.h"
#include "res/StringTable.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CDriveDownloadDlg::CDriveDownloadDlg(QWidget* pParent, CDriveLink link)
    : CTransferDlgBase(pParent, std::move(link))
{
    CDialogControls controls = BuildDialog(DialogTemplate(IDD_DRIVE_DOWNLOAD), this);
    BindTransferControls(controls, IDC_DOWNLOAD);
    controls.Bind(IDC_DOWNLOAD_NOTE, m_pNote);
    Q_ASSERT(controls.AllBound());

    connect(m_pBtnAction, &QPushButton::clicked, this, [this] { OnBnClickedDownload(); });
    m_pRadioEndAddr->setChecked(true);
    m_pEditLength->setEnabled(false);
    m_pNote->setWordWrap(true);
}

void CDriveDownloadDlg::SetRange(std::uint32_t nStart, std::uint32_t nEnd)
{
    m_pEditStart->setText(QString::asprintf("0x%X", nStart));
    m_pEditEnd->setText(QString::asprintf("0x%X", nEnd));
    m_pRadioEndAddr->setChecked(true);
    OnBnClickedEndAddr();
}

void CDriveDownloadDlg::OnBnClickedDownload()
{
    if (IsWorkerRunning())
        return;
    ClearOutcome();
    const SRangeInput input = RangeInput(EDriveOperation::Download,
                                         m_pRadioEndAddr->isChecked() ? ERangeMode::EndAddress : ERangeMode::Length);
    SRange range;
    SRefusal refusal;
    if (CheckRange(input, range, &refusal)) {
        ReportRefusal(refusal);
        return;
    }

    STransferJob job;
    if (!ChooseFile(job.strFileName))
        return;
    job.nStart = range.nStart;
    job.nEnd = range.nEnd;
    m_pNote->clear();
    StartWorker(DownloadThreadProc, std::move(job));
}

void CDriveDownloadDlg::OnWorkerNote(const QString& strText)
{
    m_pNote->setText(strText);
}

SFileQuestion CDriveDownloadDlg::FileQuestion(const QString& strInitialDir) const
{
    // The name box starts empty and an existing file is replaced only after the dialog's own
    // question: a download must not overwrite the previous one by a stray Enter.
    return {EFileDialog::Save, LoadString(IDS_SAVE_FILE), strInitialDir, LoadString(IDS_BINARY_FILTER)};
}
