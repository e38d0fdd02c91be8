#include "app/AboutDlg.h"

#include "platform/DialogForm.h"
#include "res/Icons.h"
#include "res/Version.h"
#include "usb/LibusbTransport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(DialogText(QT_TRANSLATE_NOOP("Dialogs", "About Palomir")));

    // The icon keeps its size in lines of text, so it grows with the font and the screen's scale.
    auto* pIcon = new QLabel(this);
    pIcon->setProperty("iconId", IDI_APP);
    const int nIcon = fontMetrics().height() * 3;
    pIcon->setFixedSize(nIcon, nIcon);
    pIcon->setPixmap(RenderIcon(IDI_APP, pIcon->size(), devicePixelRatioF()));

    // The version is pasted in by the build, so this line has no translation source.
    auto* pVersion = new QLabel(QStringLiteral("Palomir Version " PALOMIR_VERSION), this);
    // Only the weight is set: size and family still follow the dialog's font.
    QFont fontTitle;
    fontTitle.setBold(true);
    pVersion->setFont(fontTitle);

    // What a bug report needs, and where to read on, a line each; selectable, to be copied.
    const QString strDetails = DialogText(QT_TRANSLATE_NOOP("Dialogs", "Qt %1, libusb %2"))
                                   .arg(QString::fromLatin1(qVersion()), LibusbVersionText())
        + QLatin1Char('\n')
        + DialogText(QT_TRANSLATE_NOOP("Dialogs", "Manual pages: %1, %2"))
              .arg(QStringLiteral("palomir(1)"), QStringLiteral("palomir-cli(1)"))
        + QLatin1Char('\n')
        + DialogText(QT_TRANSLATE_NOOP("Dialogs", "README: %1")).arg(QStringLiteral(PALOMIR_README_PATH));
    m_pDetails = new QLabel(strDetails, this);
    m_pDetails->setTextFormat(Qt::PlainText);
    m_pDetails->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* pButtons = new QDialogButtonBox(this);
    m_pBtnOk = AddDialogButton(pButtons, QT_TRANSLATE_NOOP("Dialogs", "OK"), QDialogButtonBox::AcceptRole, true);
    connect(m_pBtnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(fontMetrics().averageCharWidth() * 2);
    pGrid->addWidget(pIcon, 0, 0, 2, 1, Qt::AlignTop);
    pGrid->addWidget(pVersion, 0, 1);
    pGrid->addWidget(m_pDetails, 1, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pGrid);
    pLayout->addStretch();
    pLayout->addWidget(pButtons);
    m_pBtnOk->setFocus();
}
