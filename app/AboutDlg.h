#pragma once
// The About box: the application icon, "Palomir Version" with the project version, the Qt
// and libusb versions the program runs on, where its documentation is, and OK.

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    QPushButton* OkButton() const { return m_pBtnOk; }
    // The versions and the documentation's places, one to a line.
    QLabel* DetailsLabel() const { return m_pDetails; }

private:
    QLabel* m_pDetails = nullptr;
    QPushButton* m_pBtnOk = nullptr;
};
