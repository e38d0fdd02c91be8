#pragma once
// "Usb firmware": loads a file into the adapter's flash or RAM, or tells the adapter to
// execute or reset. Every button ends the link; the main frame connects again later.

#include <QDialog>
#include <QString>

#include <functional>

class CUsbFirmwareDlg : public QDialog
{
    Q_OBJECT

public:
    // Asks for the file to load: (parent, caption, initial folder, filter) → path, empty when
    // the user cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit CUsbFirmwareDlg(QWidget* pParent = nullptr);

    void SetFileChooser(FileChooser chooser) { m_fnChooseFile = std::move(chooser); }
    QString FirmwarePath() const { return m_strFirmwarePath; }

public slots:
    void OnFirmware();
    void OnExecute();
    void OnReset();

private:
    bool IsFlashChecked() const;

    QString m_strFirmwarePath;
    FileChooser m_fnChooseFile;
};
