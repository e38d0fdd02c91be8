#include "drive/TransferDlgBase.h"

#include "platform/NumEdit.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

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
        if (field == ERefusalField::File)
            ShowFieldReason(m_pFileName, strReason);
    });
}


void CTransferDlgBase::OnWorkerResult(const SWorkerResult& result)
{
    m_strResult = ResultText(result);
    ShowResult(m_strResult);
}

void CTransferDlgBase::ClearOutcome()
{
    m_lastRefusal = SRefusal();
    ClearReasons();
}

void CTransferDlgBase::BuildTransferDialog(const char* pszCaption, const char* pszAction, QRadioButton* pModeRadio,
                                           QWidget* pOption, QLabel* pNote)
{
    setWindowTitle(DialogText(pszCaption));
    // The form is in place first, so that a control the dialog made without a parent is
    // parented as its row is added, and the tab order follows the rows.
    auto* pLayout = new QVBoxLayout(this);
    m_pForm = new QFormLayout;
    pLayout->addLayout(m_pForm);
    m_pForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Made in reading order, which is the tab order.
    auto* pStartLabel = new QLabel(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Start addr")), this);
    m_pEditStart = new CNumEdit(this);
    m_pRadioEndAddr = new QRadioButton(DialogText(QT_TRANSLATE_NOOP("Dialogs", "End addr")), this);
    m_pEditEnd = new CNumEdit(this);
    m_pRadioLength = new QRadioButton(DialogText(QT_TRANSLATE_NOOP("Dialogs", "Length")), this);
    m_pEditLength = new CNumEdit(this);
    // The plain label's text starts where the radio buttons' texts start.
    const int nIndent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, m_pRadioEndAddr)
        + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, m_pRadioEndAddr);
    pStartLabel->setContentsMargins(nIndent, 0, 0, 0);
    pStartLabel->setBuddy(m_pEditStart);
    // An edit wide enough for the longest address, whatever the font.
    const int nEditWidth = m_pEditStart->fontMetrics().horizontalAdvance(QStringLiteral("0x00000000")) * 3 / 2;
    const std::pair<QWidget*, CNumEdit*> rows[] = {
        {pStartLabel, m_pEditStart}, {m_pRadioEndAddr, m_pEditEnd}, {m_pRadioLength, m_pEditLength}};
    for (const auto& [pLabel, pEdit] : rows) {
        pEdit->setMinimumWidth(nEditWidth);
        m_pForm->addRow(pLabel, pEdit);
        m_pForm->addRow(static_cast<QWidget*>(nullptr), m_reasons.Add(this, pEdit));
    }

    auto* pRadios = new QButtonGroup(this);
    for (QRadioButton* pRadio : {m_pRadioEndAddr, m_pRadioLength, pModeRadio}) {
        if (pRadio != nullptr)
            pRadios->addButton(pRadio);
    }
    if (pModeRadio != nullptr)
        m_pForm->addRow(pModeRadio);
    if (pOption != nullptr)
        m_pForm->addRow(static_cast<QWidget*>(nullptr), pOption);

    m_pFileName = new QLabel(this);
    m_pFileName->setTextFormat(Qt::PlainText);
    m_pFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* pFileLabel = new QLabel(DialogText(QT_TRANSLATE_NOOP("Dialogs", "File")), this);
    pFileLabel->setContentsMargins(nIndent, 0, 0, 0);
    m_pForm->addRow(pFileLabel, m_pFileName);
    m_pForm->addRow(static_cast<QWidget*>(nullptr), m_reasons.Add(this, m_pFileName));
    m_pForm->setRowVisible(m_pFileName, false);

    m_pResult = new QLabel(this);
    m_pResult->setTextFormat(Qt::PlainText);
    // On one line, as the reasons: a form gives a wrapped label a stale height once shown.
    m_pResult->setWordWrap(false);
    m_pResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pResult->hide();
    m_pForm->addRow(m_pResult);
    if (pNote != nullptr) {
        pNote->setWordWrap(true);
        m_pForm->addRow(pNote);
    }

    auto* pButtons = new QDialogButtonBox(this);
    m_pBtnAction = AddDialogButton(pButtons, pszAction, QDialogButtonBox::ActionRole);
    m_pBtnCancel = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), QDialogButtonBox::RejectRole);

    pLayout->addStretch();
    pLayout->addWidget(pButtons);
    // Wide enough that a reason or a result wraps into a few lines, not one word a line.
    pLayout->addStrut(fontMetrics().averageCharWidth() * 48);

    connect(m_pRadioEndAddr, &QRadioButton::clicked, this, [this] { OnBnClickedEndAddr(); });
    connect(m_pRadioLength, &QRadioButton::clicked, this, [this] { OnBnClickedLength(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

void CTransferDlgBase::SetStart(std::uint32_t nStart)
{
    m_pEditStart->setText(QString::asprintf("0x%X", nStart));
}

void CTransferDlgBase::SetRange(std::uint32_t nStart, std::uint32_t nEnd)
{
    SetStart(nStart);
    m_pEditEnd->setText(QString::asprintf("0x%X", nEnd));
    m_pRadioEndAddr->setChecked(true);
    OnBnClickedEndAddr();
}

void CTransferDlgBase::ShowFieldReason(QWidget* pField, const QString& strReason)
{
    m_reasons.Show(pField, strReason);
    UpdateFileRow();
}

void CTransferDlgBase::ClearReasons()
{
    m_reasons.Clear();
    UpdateFileRow();
}

void CTransferDlgBase::ShowResult(const QString& strLine)
{
    m_pResult->setText(strLine);
    m_pResult->setVisible(!strLine.isEmpty());
}

void CTransferDlgBase::UpdateFileRow()
{
    const QLabel* pReason = m_reasons.Label(m_pFileName);
    m_pForm->setRowVisible(m_pFileName, !m_strFileName.isEmpty() || !pReason->text().isEmpty());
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
    // Shown whole up to a width that keeps the dialog on the screen; the tool tip holds it all.
    const QString strNative = QDir::toNativeSeparators(strFileName);
    m_pFileName->setText(m_pFileName->fontMetrics().elidedText(strNative, Qt::ElideMiddle, fontMetrics().averageCharWidth() * 60));
    m_pFileName->setToolTip(strNative);
    UpdateFileRow();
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

void CTransferDlgBase::ReportRefusal(const SRefusal& refusal, ERangeMode mode)
{
    m_lastRefusal = refusal;
    if (m_link.Reports())
        m_link.Reports()->Refused(refusal);
    ShowFieldReason(FieldAtFault(refusal.field, mode), refusal.strReason.isEmpty() ? StatusText(refusal.status) : refusal.strReason);
}

QWidget* CTransferDlgBase::FieldAtFault(ERefusalField field, ERangeMode mode) const
{
    switch (field) {
    case ERefusalField::Start: return m_pEditStart;
    case ERefusalField::End: return m_pEditEnd;
    // In file-length mode the file's size is the length.
    case ERefusalField::Length: return mode == ERangeMode::FileLength ? static_cast<QWidget*>(m_pFileName) : m_pEditLength;
    case ERefusalField::File: return m_pFileName;
    case ERefusalField::None:
    case ERefusalField::Address:
    case ERefusalField::Value: break;
    }
    return nullptr;
}

void CTransferDlgBase::StartWorker(WorkerProc pProc, STransferJob job)
{
    ClearReasons();
    m_strResult.clear();
    ShowResult(QString());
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
