#include "drive/TransferDlgBase.h"

#include "platform/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Reports as the frame's sink does, and hands each note to the dialog too.
class CDialogSink : public CRoutedSink
{
public:
    CDialogSink(WorkerSinkPtr pReports, std::shared_ptr<CReportRelay> pDialog)
        : CRoutedSink(std::move(pReports), pDialog), m_pDialog(std::move(pDialog))
    {
    }

    void Note(const QString& strText) override
    {
        CRoutedSink::Note(strText);
        m_pDialog->Note(strText);
    }
    // The dialog shows what refused its run (a file, the link) beside its fields.
    void Refused(const SRefusal& refusal) override
    {
        CRoutedSink::Refused(refusal);
        m_pDialog->Refused(refusal);
    }

private:
    std::shared_ptr<CReportRelay> m_pDialog;
};

} // namespace

CTransferDlgBase::CTransferDlgBase(QWidget* pParent, CDriveLink link)
    : QDialog(pParent), m_link(std::move(link)), m_pOwnReports(CReportRelay::Create())
{
    m_pOwnReports->Connect(&CReportRelay::WorkerFinished, this, [this] { OnThreadFinished(); });
    m_pOwnReports->Connect(&CReportRelay::NoteReported, this, [this](const QString& strText) { OnWorkerNote(strText); });
    m_pOwnReports->Connect(&CReportRelay::ResultReported, this, [this](const SWorkerResult& result) { OnWorkerResult(result); });
    m_pOwnReports->Connect(&CReportRelay::StatusReported, this, [this](unsigned nStatus, const QString& strReason) {
        // The worker refuses only its file; anything else is the link's.
        const ERefusalField field = nStatus == STATUS_FILE_ERROR ? ERefusalField::File : ERefusalField::None;
        m_lastRefusal = SRefusal{static_cast<EStatusCode>(nStatus), field, strReason};
    });
}

QWidget* CTransferDlgBase::FieldWidget(ERefusalField field) const
{
    switch (field) {
    case ERefusalField::Start: return m_pEditStart;
    case ERefusalField::End: return m_pEditEnd;
    case ERefusalField::Length: return m_pEditLength;
    case ERefusalField::File: return m_pBtnAction;  // the file is chosen by the action
    case ERefusalField::None:
    case ERefusalField::Address:
    case ERefusalField::Value: break;
    }
    return nullptr;
}

void CTransferDlgBase::OnWorkerResult(const SWorkerResult& result)
{
    m_strResult = ResultText(result);
}

void CTransferDlgBase::ClearOutcome()
{
    m_lastRefusal = SRefusal();
    m_strResult.clear();
}

void CTransferDlgBase::BindTransferControls(CDialogControls& controls, int nAction)
{
    controls.Bind(IDC_EDIT_START, m_pEditStart);
    controls.Bind(IDC_EDIT_END, m_pEditEnd);
    controls.Bind(IDC_EDIT_LENGTH, m_pEditLength);
    controls.Bind(IDC_END_ADDR, m_pRadioEndAddr);
    controls.Bind(IDC_LENGTH, m_pRadioLength);
    controls.Bind(nAction, m_pBtnAction);
    controls.Bind(IDCANCEL, m_pBtnCancel);
    Q_ASSERT(controls.AllBound());

    connect(m_pRadioEndAddr, &QRadioButton::clicked, this, [this] { OnBnClickedEndAddr(); });
    connect(m_pRadioLength, &QRadioButton::clicked, this, [this] { OnBnClickedLength(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

CTransferDlgBase::~CTransferDlgBase()
{
    // Reports to a dying dialog are dropped from here on; a worker still running is stopped
    // at its next command so that the dialog never outlives its thread object's join.
    m_pOwnReports->disconnect(this);
    if (m_pThread) {
        m_cancel.Cancel();
        JoinWorker();
    }
}

void CTransferDlgBase::OnBnClickedEndAddr()
{
    m_pEditLength->setEnabled(false);
    m_pEditEnd->setEnabled(true);
}

void CTransferDlgBase::OnBnClickedLength()
{
    m_pEditEnd->setEnabled(false);
    m_pEditLength->setEnabled(true);
}

bool CTransferDlgBase::ChooseFile(QString& strFileName)
{
    const QString strInitialDir = m_strFileName.isEmpty() ? QString() : QFileInfo(m_strFileName).absolutePath();
    strFileName = m_fnChooseFile(this, FileQuestion(strInitialDir));
    if (strFileName.isEmpty())
        return false;
    m_strFileName = strFileName;
    return true;
}

SRangeInput CTransferDlgBase::RangeInput(EDriveOperation op, ERangeMode mode) const
{
    SRangeInput input;
    input.op = op;
    input.strStart = m_pEditStart->text();
    SetRangeEnd(input, mode, mode == ERangeMode::Length ? m_pEditLength->text() : m_pEditEnd->text());
    return input;
}

void CTransferDlgBase::ReportRefusal(const SRefusal& refusal)
{
    m_lastRefusal = refusal;
    if (m_link.Reports())
        m_link.Reports()->Refused(refusal);
}

void CTransferDlgBase::StartWorker(WorkerProc pProc, STransferJob job)
{
    m_pBtnAction->setEnabled(false);
    m_cancel = CCancelToken();
    job.cancel = m_cancel;
    job.pSink = std::make_shared<CDialogSink>(m_link.Reports(), m_pOwnReports);
    job.pLink = m_link.Slot();
    m_pThread = std::make_unique<std::thread>(pProc, std::move(job));
}

void CTransferDlgBase::JoinWorker()
{
    if (m_pThread) {
        m_pThread->join();
        m_pThread.reset();
    }
}

void CTransferDlgBase::OnThreadFinished()
{
    JoinWorker();
    OnWorkerJoined();
    m_pBtnAction->setEnabled(true);
}

void CTransferDlgBase::OnBnClickedCancel()
{
    m_cancel.Cancel();
    // The worker stops after the command in hand and posts its last messages (a download
    // saves the chunks it completed): the wait is one command and a download's file write.
    JoinWorker();
    QDialog::reject();
}

void CTransferDlgBase::closeEvent(QCloseEvent* pEvent)
{
    // The close box cannot end a running transfer; only "Cancel" stops it.
    if (m_pThread) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}

void CTransferDlgBase::keyPressEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    case Qt::Key_Escape:
        OnBnClickedCancel();
        pEvent->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button: Enter does nothing, and never ends the dialog.
        pEvent->accept();
        return;
    default:
        QDialog::keyPressEvent(pEvent);
    }
}

void CTransferDlgBase::accept()
{
    if (!m_pThread)
        QDialog::accept();
}

void CTransferDlgBase::reject()
{
    // Reached from the close box and from the window system; Esc and the button go to
    // OnBnClickedCancel directly.
    if (!m_pThread)
        OnBnClickedCancel();
}
