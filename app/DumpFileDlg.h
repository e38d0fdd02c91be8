#pragma once
// A dump file and the address its first byte belongs to: File > "Open Dump…" and the file
// choice of "Compare with…". "OK" hands both to a check; a refusal shows its reason under
// the field at fault and the dialog stays open.

#include "platform/DialogForm.h"
#include "platform/FileChooser.h"

#include <QDialog>

#include <functional>

class CNumEdit;
class QLineEdit;
class QPushButton;

class CDumpFileDlg : public QDialog
{
    Q_OBJECT

public:
    // Whether the file and start could be taken; false: strWhy says why, bStartAtFault says
    // it is the start's fault rather than the file's.
    using Check = std::function<bool(const QString& strFile, const QString& strStart, QString& strWhy, bool& bStartAtFault)>;

    CDumpFileDlg(QWidget* pParent, const QString& strTitle, const QString& strStart, Check check,
                 FileChooser chooser = ShowFileDialog);

    QLineEdit* FileEdit() const { return m_pEditFile; }
    CNumEdit* StartEdit() const { return m_pEditStart; }

private:
    void OnBrowse();
    void OnOK();

    Check m_check;
    FileChooser m_chooser;
    QLineEdit* m_pEditFile;
    CNumEdit* m_pEditStart;
    CFieldReasons m_reasons;
};
