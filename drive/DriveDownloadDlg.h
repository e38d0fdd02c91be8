#pragma once
// "Drive download": copies a range of drive memory into a binary file on a worker thread.
// Modal; stays open for several downloads; "Cancel" stops a running download and closes.

#include "drive/TransferDlgBase.h"

#include <QString>

#include <cstdint>

class CNumEdit;
class QPushButton;
class QRadioButton;

class CDriveDownloadDlg : public CTransferDlgBase
{
public:
    explicit CDriveDownloadDlg(QWidget* pParent = nullptr);

    // Starts the dialog filled in with a range, end address included (a view's selection).
    void SetRange(std::uint32_t nStart, std::uint32_t nEnd);

    void OnBnClickedDownload();
    void OnBnClickedEndAddr();
    void OnBnClickedLength();

protected:
    // The save-file question; tests replace it. An empty result means the user cancelled.
    virtual QString PromptForFile(const QString& strInitialDir);

private:
    void OnInitDialog();

    CNumEdit* m_pEditStart = nullptr;
    CNumEdit* m_pEditEnd = nullptr;
    CNumEdit* m_pEditLength = nullptr;
    QRadioButton* m_pRadioEndAddr = nullptr;
    QString m_strFileName;
    QPushButton* m_pBtnDownload = nullptr;
};
