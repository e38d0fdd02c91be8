#pragma once
// The About box: the application icon, "Palomir Version" with the project version, and OK.

#include <QDialog>

class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    QPushButton* OkButton() const { return m_pBtnOk; }

private:
    QPushButton* m_pBtnOk = nullptr;
};
