/*
 * Shows the given names in a list and reports the chosen row, which is also the index into the
 * names passed in.
 */
#include "app/NewTypeDlg.h"

#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CNewTypeDlg::CNewTypeDlg(const QStringList& names, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(LoadString(IDS_NEW_TYPE_TITLE));
    auto* pLayout = new QVBoxLayout(this);
    auto* pLabel = new QLabel(LoadString(IDS_NEW_TYPE_LABEL), this);
    m_pList = new QListWidget(this);
    m_pList->addItems(names);
    // With a first row preselected, pressing OK at once gives 0; an empty list leaves the current
    // row at -1.
    m_pList->setCurrentRow(0);
    pLabel->setBuddy(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row closes the dialog as OK does.
    connect(m_pList, &QListWidget::itemActivated, this, &QDialog::accept);
}

int CNewTypeDlg::Selection() const
{
    return m_pList->currentRow();
}
