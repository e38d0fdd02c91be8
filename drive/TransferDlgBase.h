#pragma once
// What the download and upload dialogs share: the range boxes and the file last chosen; the
// worker thread they own, joined on its finished message; "Cancel" that stops a running
// worker, waits for it and ends the dialog; and the rule that nothing else ends the dialog
// while the worker runs. Status codes and the worker's progress go to the link's reports (the
// main frame's relay); the worker's finished report and its notes come to the dialog too.
// Built with layouts: a form of the range fields, each with its reason line under it, the
// file last chosen, the last run's result line, and the buttons.

#include "drive/RangeRules.h"
#include "drive/TransferJob.h"
#include "platform/FileChooser.h"
#include "drive/DriveLink.h"
#include "drive/ReportRelay.h"

#include <QDialog>
#include <QString>

#include "platform/DialogForm.h"

#include <cstdint>
#include <memory>
#include <thread>

class CNumEdit;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;

class CTransferDlgBase : public QDialog
{
    Q_OBJECT

public:
    using WorkerProc = unsigned (*)(STransferJob);

    ~CTransferDlgBase() override;

    void OnBnClickedCancel();
    void OnBnClickedEndAddr();
    void OnBnClickedLength();
    bool IsWorkerRunning() const { return m_pThread != nullptr; }
    // The running (or last) job's token.
    const CCancelToken& CancelToken() const { return m_cancel; }
    // Tests put their own in place of the file dialog.
    void SetFileChooser(FileChooser chooser) { m_fnChooseFile = std::move(chooser); }

    // The range controls and the buttons both dialogs have; the action button starts the
    // transfer and is disabled while the worker runs.
    CNumEdit* StartEdit() const { return m_pEditStart; }
    CNumEdit* EndEdit() const { return m_pEditEnd; }
    CNumEdit* LengthEdit() const { return m_pEditLength; }
    QRadioButton* EndAddrRadio() const { return m_pRadioEndAddr; }
    QRadioButton* LengthRadio() const { return m_pRadioLength; }
    QPushButton* ActionButton() const { return m_pBtnAction; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    // The file row's value: the file chosen last; the field a file's reason belongs to.
    QLabel* FileField() const { return m_pFileName; }
    // The last run's result, under the fields.
    QLabel* ResultLine() const { return m_pResult; }

    // Starts the dialog at an address (a view's caret): the start field only.
    void SetStart(std::uint32_t nStart);
    // Starts the dialog filled in with a range, end address included (a view's selection).
    void SetRange(std::uint32_t nStart, std::uint32_t nEnd);

    // Why the dialog refused pField (a range edit or FileField()), on the line under it;
    // empty clears it. The user's edit of that field clears it too.
    void ShowFieldReason(QWidget* pField, const QString& strReason);
    void ClearReasons();
    // The reason line of pField; null for a field without one.
    QLabel* FieldReason(const QWidget* pField) const { return m_reasons.Label(pField); }
    // What the last run did; it stays until the next run starts. Empty clears it.
    void ShowResult(const QString& strLine);

    // The last refusal of this dialog's checks or its worker (status, field, full reason);
    // cleared when the action is pressed again.
    const SRefusal& LastRefusal() const { return m_lastRefusal; }
    // The last run's result ("Uploaded 4,096 bytes to 0x8000, verified"), as ResultLine()
    // shows it; kept until the next run starts.
    const QString& LastResult() const { return m_strResult; }

    // Refused while the worker runs; reject() otherwise ends the dialog as "Cancel" does.
    void accept() override;
    void reject() override;

protected:
    // The dialog builds itself with BuildTransferDialog.
    CTransferDlgBase(QWidget* pParent, CDriveLink link);

    // Builds the dialog: the range rows, then pModeRadio (a further way to give the end) and
    // pOption when given, the file row, the result line, pNote when given, and the buttons:
    // the action button pszAction, which starts the transfer, and Cancel. Wires the radios
    // and Cancel.
    void BuildTransferDialog(const char* pszCaption, const char* pszAction, QRadioButton* pModeRadio,
                             QWidget* pOption, QLabel* pNote);

    // The dialog's file question, starting in that folder.
    virtual SFileQuestion FileQuestion(const QString& strInitialDir) const = 0;
    // Asks for the file, starting in the folder of the one chosen last (no file preselected
    // in the name box); false when the user cancelled. The answer is remembered.
    bool ChooseFile(QString& strFileName);
    // The typed start and, by mode, the end or the length.
    SRangeInput RangeInput(EDriveOperation op, ERangeMode mode) const;
    // A refusal: its status to the report target's error pane (with the reason, for the
    // log), kept as the dialog's last refusal, and its reason shown under the field at fault.
    void ReportRefusal(const SRefusal& refusal, ERangeMode mode = ERangeMode::EndAddress);
    // The field a refusal in that mode belongs to; null for one no field causes.
    QWidget* FieldAtFault(ERefusalField field, ERangeMode mode) const;
    // The action was pressed: the last refusal and the reasons shown go (the result stays
    // until a run starts).
    void ClearOutcome();
    // Hands the job to a new worker thread, with a fresh cancel token, the link's slot and a
    // sink that reports to the link's reports (the finished report to this dialog).
    void StartWorker(WorkerProc pProc, STransferJob job);
    // Called on the finished report once the worker has been joined, so that what it left
    // in its job's shared parts can be read.
    virtual void OnWorkerJoined() {}
    // A note of the worker's (it goes to the status bar as well), before its finished report.
    virtual void OnWorkerNote(const QString& strText) { (void)strText; }
    // The worker's result, before its finished report.
    virtual void OnWorkerResult(const SWorkerResult& result);

    void closeEvent(QCloseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

    CNumEdit* m_pEditStart = nullptr;
    CNumEdit* m_pEditEnd = nullptr;
    CNumEdit* m_pEditLength = nullptr;
    QRadioButton* m_pRadioEndAddr = nullptr;
    QRadioButton* m_pRadioLength = nullptr;
    QPushButton* m_pBtnAction = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QLabel* m_pFileName = nullptr;
    QLabel* m_pResult = nullptr;

private:
    void OnThreadFinished();
    void JoinWorker();
    // The file row shows while there is a file or a reason to show.
    void UpdateFileRow();

    CDriveLink m_link;
    // The dialog's own: its worker's finished report and notes, queued to this dialog.
    std::shared_ptr<CReportRelay> m_pOwnReports;
    CCancelToken m_cancel;  // the running job's
    std::unique_ptr<std::thread> m_pThread;
    QString m_strFileName;
    QFormLayout* m_pForm = nullptr;
    CFieldReasons m_reasons;
    FileChooser m_fnChooseFile = ShowFileDialog;
    SRefusal m_lastRefusal;
    QString m_strResult;
};
