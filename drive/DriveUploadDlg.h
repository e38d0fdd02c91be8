#pragma once
// "Drive upload": writes a binary file into a range of drive RAM on a worker thread.
// Modal; stays open for several uploads; "Cancel" stops a running upload and closes.
// "Verify" (remembered between runs) reads the range back after the upload; a difference
// posts 159 and names the first differing address in the dialog's tool tip.

#include "drive/TransferDlgBase.h"

#include <QString>

#include <memory>

class CNumEdit;
class QCheckBox;
struct SVerifyReport;
class QPushButton;
class QRadioButton;

class CDriveUploadDlg : public CTransferDlgBase
{
public:
    explicit CDriveUploadDlg(QWidget* pParent = nullptr);

    void OnBnClickedEndAddr();
    void OnBnClickedLength();
    void OnBnClickedFileLength();
    void OnBnClickedUpload();

protected:
    // The open-file question; tests replace it. An empty result means the user cancelled.
    virtual QString PromptForFile(const QString& strInitialDir);
    void OnWorkerJoined() override;

private:
    void OnInitDialog();

    QRadioButton* m_pRadioEndAddr = nullptr;
    QRadioButton* m_pRadioLength = nullptr;
    QRadioButton* m_pRadioFileLength = nullptr;
    CNumEdit* m_pEditStart = nullptr;
    CNumEdit* m_pEditEnd = nullptr;
    CNumEdit* m_pEditLength = nullptr;
    QString m_strFileName;
    QPushButton* m_pBtnUpload = nullptr;
    QCheckBox* m_pCheckVerify = nullptr;
    std::shared_ptr<SVerifyReport> m_pVerify;  // the running upload's read back, if asked for
};
