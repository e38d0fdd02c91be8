#pragma once
// "Drive download": copies a range of drive memory into a binary file on a worker thread.
// Modal; stays open for several downloads; "Cancel" stops a running download and closes.

#include "platform/Messages.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <thread>

class CNumEdit;
class QPushButton;
class QRadioButton;

class CDriveDownloadDlg : public QDialog
{
public:
    explicit CDriveDownloadDlg(QWidget* pParent = nullptr);
    ~CDriveDownloadDlg() override;

    void OnBnClickedDownload();
    void OnBnClickedEndAddr();
    void OnBnClickedLength();
    void OnBnClickedCancel();

    bool IsWorkerRunning() const { return m_pThread != nullptr; }
    HWND Handle() const { return m_hWnd.Handle(); }

    // Refused while the worker runs; reject() otherwise ends the dialog as "Cancel" does.
    void accept() override;
    void reject() override;

protected:
    // The save-file question; tests replace it. An empty result means the user cancelled.
    virtual QString PromptForFile(const QString& strInitialDir);

    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnThreadFinished(WPARAM wParam, LPARAM lParam);
    void JoinWorker();

    CNumEdit* m_pEditStart = nullptr;
    CNumEdit* m_pEditEnd = nullptr;
    CNumEdit* m_pEditLength = nullptr;
    QRadioButton* m_pRadioEndAddr = nullptr;
    QString m_strFileName;
    std::unique_ptr<std::thread> m_pThread;
    QPushButton* m_pBtnDownload = nullptr;
    CWindowHandle m_hWnd;
};
