#pragma once
// What the download and upload dialogs share: the worker thread they own, joined on its
// finished message; "Cancel" that stops a running worker, waits for it and ends the dialog;
// and the rule that nothing else ends the dialog while the worker runs.

#include "drive/TransferParams.h"
#include "platform/Messages.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class QPushButton;

class CTransferDlgBase : public QDialog
{
public:
    using WorkerProc = unsigned (*)(TransferParams*);

    // nFinishedMessage: the worker's last post; bCancel: the flag it reads between commands.
    CTransferDlgBase(QWidget* pParent, UINT nFinishedMessage, std::atomic<int>& bCancel);
    ~CTransferDlgBase() override;

    void OnBnClickedCancel();
    bool IsWorkerRunning() const { return m_pThread != nullptr; }
    HWND Handle() const { return m_hWnd.Handle(); }

    // Refused while the worker runs; reject() otherwise ends the dialog as "Cancel" does.
    void accept() override;
    void reject() override;

protected:
    // The button that starts a transfer: disabled while the worker runs.
    void SetActionButton(QPushButton* pButton) { m_pBtnAction = pButton; }
    // Hands the record to a new worker thread.
    void StartWorker(WorkerProc pProc, TransferParams* pParams);
    // Where the next file question starts: the folder of the file chosen last (empty for the
    // first), so that no file is preselected in the name box.
    static QString FolderOf(const QString& strLastFile);
    // Called on the finished message once the worker has been joined, so that what it left
    // in its record can be read.
    virtual void OnWorkerJoined() {}

    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnThreadFinished(WPARAM wParam, LPARAM lParam);
    void JoinWorker();

    UINT m_nFinishedMessage;
    std::atomic<int>& m_bCancel;
    std::unique_ptr<std::thread> m_pThread;
    QPushButton* m_pBtnAction = nullptr;
    CWindowHandle m_hWnd;
};
