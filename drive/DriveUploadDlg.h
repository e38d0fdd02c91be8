#pragma once
// "Drive upload": writes a binary file into a range of drive RAM on a worker thread.
// Modal; stays open for several uploads; "Cancel" stops a running upload and closes.
// "Verify" (remembered between runs) reads the range back after the upload; a difference
// posts 159 and names the first differing address in the dialog's tool tip.

#include "drive/TransferDlgBase.h"

#include <QString>

#include <memory>

class QCheckBox;
struct SVerifyReport;

class CDriveUploadDlg : public CTransferDlgBase
{
    Q_OBJECT

public:
    // hReport: where status codes and progress go (the main frame's handle).
    CDriveUploadDlg(QWidget* pParent, CDriveLink link);

    void OnBnClickedFileLength();
    void OnBnClickedUpload();

    QRadioButton* FileLengthRadio() const { return m_pRadioFileLength; }
    QCheckBox* VerifyCheck() const { return m_pCheckVerify; }

protected:
    // The open-file question.
    SFileQuestion FileQuestion(const QString& strInitialDir) const override;
    void OnWorkerJoined() override;

private:
    QRadioButton* m_pRadioFileLength = nullptr;
    QCheckBox* m_pCheckVerify = nullptr;
    std::shared_ptr<SVerifyReport> m_pVerify;  // the running upload's read back, if asked for
};
