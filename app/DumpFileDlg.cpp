/*
 * Collects a path and a start address as text and leaves the judging to the caller's check. Browse
 * fills the path through the chooser, and OK accepts the dialog only when the check agrees. Both
 * callables must be set, since calling an empty std::function throws.
 */
#include "app/DumpFileDlg.h"

#include "platform/NumEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDumpFileDlg::CDumpFileDlg(QWidget* pParent, const QString& strTitle, const QString& strStart, Check check,
                           FileChooser chooser)
    : QDialog(pParent), m_check(std::move(check)), m_chooser(std::move(chooser)), m_pEditFile(new QLineEdit(this)),
      m_pEditStart(new CNumEdit(this))
{
    setWindowTitle(strTitle);
    auto* pFileRow = new QHBoxLayout;
    pFileRow->addWidget(m_pEditFile, 1);
    auto* pBrowse = new QPushButton(DialogText(QT_TRANSLATE_NOOP("Dialogs", "&Browse\u2026")), this);
    pFileRow->addWidget(pBrowse);
    // Leaves room for about forty characters of a path, whatever the font.
    m_pEditFile->setMinimumWidth(m_pEditFile->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    m_pEditStart->setText(strStart);

    auto* pForm = new QFormLayout;
    pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pForm->addRow(DialogText(QT_TRANSLATE_NOOP("Dialogs", "&File")), pFileRow);
    // The null label puts the reason in the field column, right under the field it belongs to.
    pForm->addRow(static_cast<QWidget*>(nullptr), m_reasons.Add(this, m_pEditFile));
    pForm->addRow(DialogText(QT_TRANSLATE_NOOP("Dialogs", "&Start address")), m_pEditStart);
    pForm->addRow(static_cast<QWidget*>(nullptr), m_reasons.Add(this, m_pEditStart));

    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pOk = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "OK"), QDialogButtonBox::AcceptRole, true);
    QPushButton* pCancel = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), QDialogButtonBox::RejectRole);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addStretch();
    pLayout->addWidget(pButtons);

    connect(pBrowse, &QPushButton::clicked, this, &CDumpFileDlg::OnBrowse);
    connect(pOk, &QPushButton::clicked, this, &CDumpFileDlg::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDumpFileDlg::OnBrowse()
{
    // The chooser is given the path typed so far; an empty result leaves that path as it was.
    const QString strPath = m_chooser(this, {EFileDialog::Open, windowTitle(), m_pEditFile->text(), QString()});
    if (!strPath.isEmpty())
        m_pEditFile->setText(strPath);
}

void CDumpFileDlg::OnOK()
{
    // Old reasons go first, or one could linger under a field that has since been put right.
    m_reasons.Clear();
    QString strWhy;
    bool bStartAtFault = false;
    if (m_check(m_pEditFile->text(), m_pEditStart->text(), strWhy, bStartAtFault)) {
        accept();
        return;
    }
    // The flag starts out false, so a check that refuses without setting it puts the blame on the
    // file.
    QWidget* pField = bStartAtFault ? static_cast<QWidget*>(m_pEditStart) : m_pEditFile;
    m_reasons.Show(pField, strWhy);
    pField->setFocus();
}
