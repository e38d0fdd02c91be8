#pragma once
// "Drive download": copies a range of drive memory into a binary file on a worker thread.
// Modal; stays open for several downloads; "Cancel" stops a running download and closes.

#include "drive/TransferDlgBase.h"

#include <QString>

class QLabel;

class CDriveDownloadDlg : public CTransferDlgBase
{
    Q_OBJECT

public:
    // hReport: where status codes and progress go (the main frame's handle).
    CDriveDownloadDlg(QWidget* pParent, CDriveLink link);

    void OnBnClickedDownload();

    // Where the chunks of a download cut short went, under the result line.
    QLabel* NoteLabel() const { return m_pNote; }

protected:
    // The save-file question.
    SFileQuestion FileQuestion(const QString& strInitialDir) const override;
    // Where the chunks of a download cut short went.
    void OnWorkerNote(const QString& strText) override;

private:
    QLabel* m_pNote = nullptr;
};
