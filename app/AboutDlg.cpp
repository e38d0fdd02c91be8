#include "app/AboutDlg.h"

#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QAbstractButton>

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    BuildDialog(DialogTemplate(IDD_ABOUTBOX), this);
    if (auto* pOk = GetDlgItemAs<QAbstractButton>(this, IDOK))
        connect(pOk, &QAbstractButton::clicked, this, &QDialog::accept);
}
