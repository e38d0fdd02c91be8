#include "app/AboutDlg.h"

#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    CDialogControls controls = BuildDialog(DialogTemplate(IDD_ABOUTBOX), this);
    controls.Bind(IDOK, m_pBtnOk);
    Q_ASSERT(controls.AllBound());
    connect(m_pBtnOk, &QPushButton::clicked, this, &QDialog::accept);
}
