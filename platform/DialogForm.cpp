#include "platform/DialogForm.h"

#include <QColor>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

QString DialogText(const char* pszText)
{
    return QCoreApplication::translate("Dialogs", pszText);
}

QPushButton* AddDialogButton(QDialogButtonBox* pBox, const char* pszText, QDialogButtonBox::ButtonRole role, bool bDefault)
{
    QPushButton* pButton = pBox->addButton(DialogText(pszText), role);
    pButton->setAutoDefault(bDefault);
    pButton->setDefault(bDefault);
    return pButton;
}

QColor ErrorTextColor(const QPalette& palette)
{
    // A deep red on light windows, a soft one on dark windows: both keep about 4.5:1 against
    // the window colour.
    const bool bDark = palette.color(QPalette::Window).lightnessF() < 0.5;
    return bDark ? QColor(255, 128, 128) : QColor(176, 0, 32);
}

QLabel* CFieldReasons::Add(QWidget* pDialog, QWidget* pField)
{
    auto* pLabel = new QLabel(pDialog);
    pLabel->setTextFormat(Qt::PlainText);
    // On one line, so that the dialog widens to the reason: a form gives a wrapped label no
    // room for its further lines once the dialog is shown.
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = pLabel->palette();
    palette.setColor(QPalette::WindowText, ErrorTextColor(palette));
    pLabel->setPalette(palette);
    pLabel->hide();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pField)) {
        QObject::connect(pEdit, &QLineEdit::textEdited, pLabel, [pLabel] {
            pLabel->clear();
            pLabel->hide();
        });
    }
    m_fields.emplace_back(pField, pLabel);
    return pLabel;
}

QLabel* CFieldReasons::Label(const QWidget* pField) const
{
    for (const auto& [pKey, pLabel] : m_fields) {
        if (pKey == pField)
            return pLabel;
    }
    return nullptr;
}

void CFieldReasons::Show(const QWidget* pField, const QString& strReason)
{
    QLabel* pLabel = Label(pField);
    if (pLabel == nullptr)
        return;
    pLabel->setText(strReason);
    pLabel->setVisible(!strReason.isEmpty());
}

void CFieldReasons::Clear()
{
    for (const auto& [pField, pLabel] : m_fields) {
        pLabel->clear();
        pLabel->hide();
    }
}
