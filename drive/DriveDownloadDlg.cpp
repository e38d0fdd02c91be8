#include "drive/DriveDownloadDlg.h"

#include "drive/DownloadWorker.h"
#include "drive/NumEdit.h"
#include "drive/RangeRules.h"
#include "platform/RegisteredMessages.h"
#include "res/DialogTemplates.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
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
    : QDialog(pParent), m_hWnd(this)
{
    BuildDialog(DialogTemplate(IDD_DRIVE_DOWNLOAD), this);
    m_pEditStart = NumEditItem(this, IDC_EDIT_START);
    m_pEditEnd = NumEditItem(this, IDC_EDIT_END);
    m_pEditLength = NumEditItem(this, IDC_EDIT_LENGTH);
    m_pRadioEndAddr = GetDlgItemAs<QRadioButton>(this, IDC_END_ADDR);
    m_pBtnDownload = GetDlgItemAs<QPushButton>(this, IDC_DOWNLOAD);
    Q_ASSERT(m_pEditStart && m_pEditEnd && m_pEditLength && m_pRadioEndAddr && m_pBtnDownload);

    connect(m_pBtnDownload, &QPushButton::clicked, this, [this] { OnBnClickedDownload(); });
    connect(m_pRadioEndAddr, &QRadioButton::clicked, this, [this] { OnBnClickedEndAddr(); });
    if (auto* pLength = GetDlgItemAs<QRadioButton>(this, IDC_LENGTH))
        connect(pLength, &QRadioButton::clicked, this, [this] { OnBnClickedLength(); });
    if (auto* pCancel = GetDlgItemAs<QPushButton>(this, IDCANCEL))
        connect(pCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    OnInitDialog();
}

CDriveDownloadDlg::~CDriveDownloadDlg()
{
    // Posts to a dying dialog are dropped from here on; a worker still running is stopped at
    // its next chunk so that the dialog never outlives its thread object's join.
    m_hWnd.Release();
    if (m_pThread) {
        g_bCancelDownload = 1;
        JoinWorker();
    }
}

void CDriveDownloadDlg::OnInitDialog()
{
    m_pRadioEndAddr->setChecked(true);
    m_pEditLength->setEnabled(false);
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
    if (m_pThread)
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

    const QString strFileName = PromptForFile(m_strFileName);
    if (strFileName.isEmpty())
        return;
    m_strFileName = strFileName;
    m_pBtnDownload->setEnabled(false);

    auto* pParams = new TransferParams;
    pParams->hMainWnd = AfxGetMainWnd();
    pParams->hDialog = m_hWnd.Handle();
    pParams->pFileName = new QString(strFileName);
    pParams->nStart = range.nStart;
    pParams->nEnd = range.nEnd;
    g_bCancelDownload = 0;
    m_pThread = std::make_unique<std::thread>(DownloadThreadProc, pParams);
}

QString CDriveDownloadDlg::PromptForFile(const QString& strInitialDir)
{
    // The file is replaced without a question, as the user asked for it by name.
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save file"), strInitialDir,
                                        QStringLiteral("Binary files (*.bin)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void CDriveDownloadDlg::JoinWorker()
{
    if (m_pThread) {
        m_pThread->join();
        m_pThread.reset();
    }
}

void CDriveDownloadDlg::OnThreadFinished(WPARAM, LPARAM)
{
    JoinWorker();
    m_pBtnDownload->setEnabled(true);
}

void CDriveDownloadDlg::OnBnClickedCancel()
{
    g_bCancelDownload = 1;
    // The worker finishes the chunk in hand, saves what it has and posts its last messages.
    JoinWorker();
    QDialog::reject();
}

bool CDriveDownloadDlg::event(QEvent* pEvent)
{
    if (pEvent->type() == CPostedMessageEvent::EventType()) {
        const auto* pMsg = static_cast<CPostedMessageEvent*>(pEvent);
        if (pMsg->message == UWM_THREAD2_FINISHED)
            OnThreadFinished(pMsg->wParam, pMsg->lParam);
        return true;
    }
    return QDialog::event(pEvent);
}

void CDriveDownloadDlg::closeEvent(QCloseEvent* pEvent)
{
    // The close box cannot end a running download; only "Cancel" stops it.
    if (m_pThread) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}

void CDriveDownloadDlg::keyPressEvent(QKeyEvent* pEvent)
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

void CDriveDownloadDlg::accept()
{
    if (!m_pThread)
        QDialog::accept();
}

void CDriveDownloadDlg::reject()
{
    // Reached from the close box and from the window system; Esc and the button go to
    // OnBnClickedCancel directly.
    if (!m_pThread)
        OnBnClickedCancel();
}
