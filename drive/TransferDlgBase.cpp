#include "drive/TransferDlgBase.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>

CTransferDlgBase::CTransferDlgBase(QWidget* pParent, UINT nFinishedMessage, std::atomic<int>& bCancel)
    : QDialog(pParent), m_nFinishedMessage(nFinishedMessage), m_bCancel(bCancel), m_hWnd(this)
{
}

CTransferDlgBase::~CTransferDlgBase()
{
    // Posts to a dying dialog are dropped from here on; a worker still running is stopped at
    // its next command so that the dialog never outlives its thread object's join.
    m_hWnd.Release();
    if (m_pThread) {
        m_bCancel = 1;
        JoinWorker();
    }
}

void CTransferDlgBase::StartWorker(WorkerProc pProc, TransferParams* pParams)
{
    if (m_pBtnAction != nullptr)
        m_pBtnAction->setEnabled(false);
    pParams->hDialog = m_hWnd.Handle();
    m_bCancel = 0;
    m_pThread = std::make_unique<std::thread>(pProc, pParams);
}

QString CTransferDlgBase::FolderOf(const QString& strLastFile)
{
    return strLastFile.isEmpty() ? QString() : QFileInfo(strLastFile).absolutePath();
}

void CTransferDlgBase::JoinWorker()
{
    if (m_pThread) {
        m_pThread->join();
        m_pThread.reset();
    }
}

void CTransferDlgBase::OnThreadFinished(WPARAM, LPARAM)
{
    JoinWorker();
    OnWorkerJoined();
    if (m_pBtnAction != nullptr)
        m_pBtnAction->setEnabled(true);
}

void CTransferDlgBase::OnBnClickedCancel()
{
    m_bCancel = 1;
    // The worker stops after the command in hand and posts its last messages (a download
    // saves the chunks it completed): the wait is one command and a download's file write.
    JoinWorker();
    QDialog::reject();
}

bool CTransferDlgBase::event(QEvent* pEvent)
{
    if (pEvent->type() == CPostedMessageEvent::EventType()) {
        const auto* pMsg = static_cast<CPostedMessageEvent*>(pEvent);
        if (pMsg->message == m_nFinishedMessage)
            OnThreadFinished(pMsg->wParam, pMsg->lParam);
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
