#pragma once
// "Drive upload": writes a binary file into a range of drive RAM on a worker thread.
// Modal; stays open for several uploads; "Cancel" stops a running upload and closes.

#include "platform/Messages.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <thread>

class CNumEdit;
class QPushButton;
class QRadioButton;

class CDriveUploadDlg : public QDialog
{
public:
    explicit CDriveUploadDlg(QWidget* pParent = nullptr);
    ~CDriveUploadDlg() override;

    void OnBnClickedEndAddr();
    void OnBnClickedLength();
    void OnBnClickedFileLength();
    void OnBnClickedUpload();
    void OnBnClickedCancel();

    bool IsWorkerRunning() const { return m_pThread != nullptr; }
    HWND Handle() const { return m_hWnd.Handle(); }

    // Refused while the worker runs; reject() otherwise ends the dialog as "Cancel" does.
    void accept() override;
    void reject() override;

protected:
    // The open-file question; tests replace it. An empty result means the user cancelled.
    virtual QString PromptForFile(const QString& strInitialDir);

    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnThreadFinished(WPARAM wParam, LPARAM lParam);
    void JoinWorker();

    QRadioButton* m_pRadioEndAddr = nullptr;
    QRadioButton* m_pRadioLength = nullptr;
    QRadioButton* m_pRadioFileLength = nullptr;
    CNumEdit* m_pEditStart = nullptr;
    CNumEdit* m_pEditEnd = nullptr;
    CNumEdit* m_pEditLength = nullptr;
    QString m_strFileName;
    std::unique_ptr<std::thread> m_pThread;
    QPushButton* m_pBtnUpload = nullptr;
    CWindowHandle m_hWnd;
};
