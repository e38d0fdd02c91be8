#include "drive/TransferDlgBase.h"

#include "platform/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "platform/RegisteredMessages.h"
#include "res/DialogTemplates.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Posts as the frame's sink does, and hands each note to the dialog too.
class CDialogSink : public CWindowSink
{
public:
    CDialogSink(HWND hMainWnd, HWND hDialog) : CWindowSink(hMainWnd, hDialog), m_hDialog(hDialog) {}

    void Note(const QString& strText) override
    {
        CWindowSink::Note(strText);
        PostText(m_hDialog, UWM_SET_NOTE, strText);
    }

private:
    HWND m_hDialog;
};

} // namespace

CTransferDlgBase::CTransferDlgBase(QWidget* pParent, HWND hReport, UINT nFinishedMessage)
    : QDialog(pParent), m_hReport(hReport), m_nFinishedMessage(nFinishedMessage), m_hWnd(this)
{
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
    // Posts to a dying dialog are dropped from here on; a worker still running is stopped at
    // its next command so that the dialog never outlives its thread object's join.
    m_hWnd.Release();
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

void CTransferDlgBase::ReportStatus(EStatusCode nStatus) const
{
    PostMessage(m_hReport, UWM_SET_ERROR, nStatus, 0);
}

void CTransferDlgBase::StartWorker(WorkerProc pProc, STransferJob job)
{
    m_pBtnAction->setEnabled(false);
    m_cancel = CCancelToken();
    job.cancel = m_cancel;
    job.pSink = std::make_shared<CDialogSink>(m_hReport, m_hWnd.Handle());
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

bool CTransferDlgBase::event(QEvent* pEvent)
{
    if (pEvent->type() == CPostedMessageEvent::EventType()) {
        const auto* pPosted = static_cast<CPostedMessageEvent*>(pEvent);
        if (pPosted->message == m_nFinishedMessage)
            OnThreadFinished();
        else if (pPosted->message == UWM_SET_NOTE)
            OnWorkerNote(pPosted->text);
        return true;
    }
    return QDialog::event(pEvent);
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
