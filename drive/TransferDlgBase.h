#pragma once
// What the download and upload dialogs share: the range boxes and the file last chosen; the
// worker thread they own, joined on its finished message; "Cancel" that stops a running
// worker, waits for it and ends the dialog; and the rule that nothing else ends the dialog
// while the worker runs. Status codes and the worker's progress go to the link's reports (the
// main frame's relay); the worker's finished report and its notes come to the dialog too.

#include "drive/RangeRules.h"
#include "drive/TransferJob.h"
#include "platform/FileChooser.h"
#include "drive/DriveLink.h"
#include "drive/ReportRelay.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <thread>

class CDialogControls;
class CNumEdit;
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

    // The last refusal of this dialog's checks or its worker (status, field, full reason);
    // cleared when the action is pressed again.
    const SRefusal& LastRefusal() const { return m_lastRefusal; }
    // The control a refusal's field names; null for none (a USB failure).
    QWidget* FieldWidget(ERefusalField field) const;
    // The last run's result line ("Uploaded 4,096 bytes to 0x8000, verified"), kept until
    // the next run starts.
    const QString& ResultLine() const { return m_strResult; }

    // Refused while the worker runs; reject() otherwise ends the dialog as "Cancel" does.
    void accept() override;
    void reject() override;

protected:
    // The dialog builds its template itself and hands the built controls to
    // BindTransferControls.
    CTransferDlgBase(QWidget* pParent, CDriveLink link);

    // Binds the range controls, Cancel and the action button nAction of the built template,
    // and wires the radios and Cancel.
    void BindTransferControls(CDialogControls& controls, int nAction);

    // The dialog's file question, starting in that folder.
    virtual SFileQuestion FileQuestion(const QString& strInitialDir) const = 0;
    // Asks for the file, starting in the folder of the one chosen last (no file preselected
    // in the name box); false when the user cancelled. The answer is remembered.
    bool ChooseFile(QString& strFileName);
    // The typed start and, by mode, the end or the length.
    SRangeInput RangeInput(EDriveOperation op, ERangeMode mode) const;
    // A refusal: its status to the report target's error pane (with the reason, for the
    // log), and kept as the dialog's last refusal.
    void ReportRefusal(const SRefusal& refusal);
    // The action was pressed: the last refusal and result go.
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

private:
    void OnThreadFinished();
    void JoinWorker();

    CDriveLink m_link;
    // The dialog's own: its worker's finished report and notes, queued to this dialog.
    std::shared_ptr<CReportRelay> m_pOwnReports;
    CCancelToken m_cancel;  // the running job's
    std::unique_ptr<std::thread> m_pThread;
    QString m_strFileName;
    FileChooser m_fnChooseFile = ShowFileDialog;
    SRefusal m_lastRefusal;
    QString m_strResult;
};
