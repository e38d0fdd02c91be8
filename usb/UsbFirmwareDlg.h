#pragma once
// "Usb firmware": loads a file into the adapter's flash or RAM, or tells the adapter to
// execute or reset. Every button ends the link; the main frame connects again later.

#include "platform/FileChooser.h"

#include <QDialog>
#include <QString>

#include "usb/SharedController.h"

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

class CUsbFirmwareDlg : public QDialog
{
    Q_OBJECT

public:
    // Asks a yes/no question, No the default: (parent, caption, text) → true for Yes. Tests
    // replace it.
    using Confirmer = std::function<bool(QWidget*, const QString&, const QString&)>;

    explicit CUsbFirmwareDlg(QWidget* pParent = nullptr);

    // The file to load; tests put their own in place of the file dialog.
    void SetFileChooser(FileChooser chooser) { m_fnChooseFile = std::move(chooser); }
    void SetConfirmer(Confirmer confirmer) { m_fnConfirm = std::move(confirmer); }
    QString FirmwarePath() const { return m_strFirmwarePath; }
    // The link the buttons act on, and who hears of status codes and the disconnection.
    void SetLink(SharedControllerPtr pLink, LinkReporterPtr pReporter)
    {
        m_pLink = std::move(pLink);
        m_pReporter = std::move(pReporter);
    }

    QRadioButton* FlashRadio() const { return m_pRadioFlash; }
    QRadioButton* RamRadio() const { return m_pRadioRam; }
    QPushButton* FirmwareButton() const { return m_pBtnFirmware; }
    QPushButton* ExecuteButton() const { return m_pBtnExecute; }
    QPushButton* ResetButton() const { return m_pBtnReset; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    // Why the last file was refused; hidden when it was not.
    QLabel* ReasonLine() const { return m_pReason; }

public slots:
    void OnFirmware();
    void OnExecute();
    void OnReset();

private:
    QRadioButton* m_pRadioFlash = nullptr;
    QRadioButton* m_pRadioRam = nullptr;
    QPushButton* m_pBtnFirmware = nullptr;
    QPushButton* m_pBtnExecute = nullptr;
    QPushButton* m_pBtnReset = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QLabel* m_pReason = nullptr;
    QString m_strFirmwarePath;
    FileChooser m_fnChooseFile;
    Confirmer m_fnConfirm;
    SharedControllerPtr m_pLink = std::make_shared<CSharedController>();  // none: every button fails
    LinkReporterPtr m_pReporter;
};
