#pragma once
// "Usb firmware": loads a file into the adapter's flash or RAM, or tells the adapter to
// execute or reset. Every button ends the link; the main frame connects again later.

#include "platform/FileChooser.h"

#include <QDialog>
#include <QString>

#include "platform/Messages.h"

#include <functional>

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
    // Where status codes and the disconnection are posted: the main frame.
    void SetReportTarget(HWND hReportTo) { m_hReportTo = hReportTo; }

public slots:
    void OnFirmware();
    void OnExecute();
    void OnReset();

private:
    bool IsFlashChecked() const;

    QString m_strFirmwarePath;
    FileChooser m_fnChooseFile;
    Confirmer m_fnConfirm;
    HWND m_hReportTo = 0;
};
