#pragma once
// The About box: the application icon, "Palomir Version" with the project version, and OK.

#include <QDialog>

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};
