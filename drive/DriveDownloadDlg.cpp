/*
 * Asks for a range and a file, then starts DownloadThreadProc with them. A click has to pass the
 * range check and the file question before a job is filled in, so a refusal or an unanswered
 * question starts no worker. What the worker notes about a partial file comes back through
 * OnWorkerNote into the label made in the constructor.
 */
#include "drive/DriveDownloadDlg.h"

#include "drive/DownloadWorker.h"
#include "platform/NumEdit.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CDriveDownloadDlg::CDriveDownloadDlg(QWidget* pParent, CDriveLink link)
    : CTransferDlgBase(pParent, std::move(link))
{
    // Created before BuildTransferDialog, which is handed the pointer.
    m_pNote = new QLabel(this);
    m_pNote->setTextFormat(Qt::PlainText);
    BuildTransferDialog(QT_TRANSLATE_NOOP("Dialogs", "Drive download"), QT_TRANSLATE_NOOP("Dialogs", "Download"), nullptr,
                        nullptr, m_pNote);

    connect(m_pBtnAction, &QPushButton::clicked, this, [this] { OnBnClickedDownload(); });
    m_pRadioEndAddr->setChecked(true);
    // Matches the end-address choice just made, in which the length is not an input.
    m_pEditLength->setEnabled(false);
}

void CDriveDownloadDlg::OnBnClickedDownload()
{
    if (IsWorkerRunning())
        return;
    ClearOutcome();
    const ERangeMode mode = m_pRadioEndAddr->isChecked() ? ERangeMode::EndAddress : ERangeMode::Length;
    const SRangeInput input = RangeInput(EDriveOperation::Download, mode);
    SRange range;
    SRefusal refusal;
    // CheckRange returns true for a refused range; range is used only after false.
    if (CheckRange(input, range, &refusal)) {
        ReportRefusal(refusal, mode);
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
