/*
 * A click on the action button is turned into a checked upload job, and the end of that job into a
 * result line. In file-length mode the file is chosen before the range check, because its size
 * goes into that check; in the other two modes the range must pass first. Nothing reaches the
 * worker until a file is chosen and the range is accepted. The optional verify report is shared by
 * the job and the dialog, which looks at it once the worker has been joined.
 */
#include "drive/DriveUploadDlg.h"

#include "drive/MemoryVerify.h"
#include "drive/WindowNumber.h"
#include "platform/AppSettings.h"
#include "platform/NumEdit.h"
#include "drive/RangeRules.h"
#include "drive/UploadWorker.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

CDriveUploadDlg::CDriveUploadDlg(QWidget* pParent, CDriveLink link)
    : CTransferDlgBase(pParent, std::move(link))
{
    // Parented by the form after the range fields, so that the tab order follows the rows.
    // "Verify" sits with the range: it decides what the run does, like the fields above it.
    m_pRadioFileLength = new QRadioButton(DialogText(QT_TRANSLATE_NOOP("Dialogs", "File length")));
    m_pCheckVerify = new QCheckBox(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Verify")));
    BuildTransferDialog(QT_TRANSLATE_NOOP("Dialogs", "Drive upload"), QT_TRANSLATE_NOOP("Dialogs", "Upload"),
                        m_pRadioFileLength, m_pCheckVerify, nullptr);

    // The stored choice is restored before toggled is connected, so opening the dialog does not
    // write the setting back.
    m_pCheckVerify->setChecked(OpenAppSettings().value(SETTINGS_DRIVE_UPLOAD_VERIFY, false).toBool());
    connect(m_pCheckVerify, &QCheckBox::toggled, this,
            [](bool bChecked) { OpenAppSettings().setValue(SETTINGS_DRIVE_UPLOAD_VERIFY, bChecked); });

    connect(m_pRadioFileLength, &QRadioButton::clicked, this, [this] { OnBnClickedFileLength(); });
    connect(m_pBtnAction, &QPushButton::clicked, this, [this] { OnBnClickedUpload(); });
    // setChecked does not emit clicked, so the handler does not run here and the end and length
    // fields are disabled by hand below.
    m_pRadioFileLength->setChecked(true);
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(false);
}

void CDriveUploadDlg::OnBnClickedFileLength()
{
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(false);
}

void CDriveUploadDlg::OnBnClickedUpload()
{
    // A click during a run must leave the outcome and m_pVerify alone: both belong to the upload
    // in progress.
    if (IsWorkerRunning())
        return;
    ClearOutcome();
    const ERangeMode mode = m_pRadioEndAddr->isChecked() ? ERangeMode::EndAddress
        : m_pRadioLength->isChecked()                    ? ERangeMode::Length
                                                         : ERangeMode::FileLength;
    SRangeInput input = RangeInput(EDriveOperation::Upload, mode);

    std::uint32_t nStart = 0;
    SRefusal refusal;
    // The start address is tested before any file dialog opens, so a bad one is refused without
    // asking for a file first.
    EStatusCode nStatus = CheckStart(input.op, input.strStart, nStart, &refusal);
    STransferJob job;
    if (nStatus == STATUS_OK && mode == ERangeMode::FileLength) {
        // The file comes first here: its size decides the end.
        if (!ChooseFile(job.strFileName))
            return;
        // The file is opened here just to learn its size; it closes at the end of this block,
        // before the worker starts.
        QFile file(job.strFileName);
        if (!file.open(QIODevice::ReadOnly)) {
            refusal = FileOpenRefusal(file);
            nStatus = refusal.status;
        } else
            input.nFileLength = static_cast<std::uint64_t>(file.size());
    }
    SRange range;
    if (nStatus == STATUS_OK)
        nStatus = CheckRange(input, range, &refusal);
    if (nStatus != STATUS_OK) {
        ReportRefusal(refusal, mode);
        return;
    }
    // The range has passed by now, so nobody picks a file for a range that is then refused.
    // Cancelling the choice ends the click without a refusal.
    if (mode != ERangeMode::FileLength && !ChooseFile(job.strFileName))
        return;

    job.nStart = range.nStart;
    job.nEnd = range.nEnd;
    // Taken when the upload starts: toggling the box meanwhile changes the next upload only.
    m_pVerify = m_pCheckVerify->isChecked() ? std::make_shared<SVerifyReport>() : nullptr;
    job.pVerify = m_pVerify;
    setToolTip(QString());
    StartWorker(UploadThreadProc, std::move(job));
}

void CDriveUploadDlg::OnWorkerJoined()
{
    // Moving the pointer out leaves the member null, so one report is shown at most once.
    const std::shared_ptr<SVerifyReport> pVerify = std::move(m_pVerify);
    if (!pVerify || !pVerify->bCompared || pVerify->differences.empty())
        return;
    // The status bar says only " Verify failed"; the result line and the tool tip say where.
    ShowResult(LastResult() + QStringLiteral(": ") + VerifyFailedReason(*pVerify));
    const SVerifyDifference& first = pVerify->differences.front();
    // Padding keeps the widths fixed: address 0x300 with bytes 0x4C and 0x0A gives 00000300, 4c
    // and 0a.
    setToolTip(LoadString(IDS_VERIFY_FAILED_AT)
                   .arg(first.nAddress, 8, 16, QLatin1Char('0'))
                   .arg(first.nDrive, 2, 16, QLatin1Char('0'))
                   .arg(first.nFile, 2, 16, QLatin1Char('0'))
                   .arg(DifferenceCountText(pVerify->nDifferent)));
}

SFileQuestion CDriveUploadDlg::FileQuestion(const QString& strInitialDir) const
{
    return {EFileDialog::Open, LoadString(IDS_OPEN_FILE), strInitialDir, LoadString(IDS_BINARY_FILTER)};
}

