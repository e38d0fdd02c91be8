/*
 * Turns a dialog template into child widgets placed in pixels, and finds them again by id.
 * BuildDialog sets the host's font first, because each unit conversion measures that font anew; a
 * later font change would leave the placed controls out of scale. It then walks the entries in
 * template order, which decides both the radio groups and which entry a lookup meets first, and
 * sizes the host last.
 */
#include "platform/DialogTemplate.h"

#include "platform/NumEdit.h"
#include "res/Icons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

// The dialog font's base units: average width of the Latin letters and the line height,
// measured the way the system's dialog manager measures them.
QSizeF DialogBaseUnits(const QWidget* pHost)
{
    const QFontMetricsF fm(pHost->font());
    const qreal width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The summed advance of the 52 letters gives the mean width, rounded to whole pixels; the
    // height is rounded up. An advance of 364 and a height of 15.2 give 7 by 16.
    return {std::round(width / 52.0), std::ceil(fm.height())};
}

QButtonGroup* NewRadioGroup(QWidget* pHost)
{
    auto* pGroup = new QButtonGroup(pHost);
    pGroup->setExclusive(true);
    return pGroup;
}

QString TemplateText(const char* pszText)
{
    if (pszText == nullptr || *pszText == '\0')
        return {};
    return QCoreApplication::translate("Dialogs", pszText);
}

QWidget* CreateControl(const SControlTemplate& ctl, QWidget* pHost)
{
    // An icon's text is its resource id, not words.
    const QString strText = ctl.kind == EControlKind::Icon ? QString::fromUtf8(ctl.pszText) : TemplateText(ctl.pszText);
    switch (ctl.kind) {
    case EControlKind::PushButton:
    case EControlKind::DefPushButton: {
        auto* pButton = new QPushButton(strText, pHost);
        // Only the template's default button answers Enter; focus never makes one default.
        const bool bDefault = ctl.kind == EControlKind::DefPushButton;
        pButton->setAutoDefault(bDefault);
        pButton->setDefault(bDefault);
        return pButton;
    }
    case EControlKind::RadioButton:
    case EControlKind::RadioButtonLeftText: {
        auto* pRadio = new QRadioButton(strText, pHost);
        pRadio->setAutoExclusive(false);  // the template's group decides, not the parent
        if (ctl.kind == EControlKind::RadioButtonLeftText)
            pRadio->setLayoutDirection(Qt::RightToLeft);
        return pRadio;
    }
    case EControlKind::CheckBox:
        return new QCheckBox(strText, pHost);
    case EControlKind::Edit: {
        auto* pEdit = new QLineEdit(pHost);
        pEdit->setText(strText);
        return pEdit;
    }
    case EControlKind::NumEdit: {
        auto* pEdit = new CNumEdit(pHost);
        pEdit->setText(strText);
        return pEdit;
    }
    case EControlKind::Static: {
        auto* pLabel = new QLabel(strText, pHost);
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setTextFormat(Qt::PlainText);
        return pLabel;
    }
    case EControlKind::Icon: {
        auto* pLabel = new QLabel(pHost);
        // The label has no final size yet, so the id waits in a property until BuildDialog has set
        // the geometry and can render the icon to fit. Text that is no number gives id 0.
        pLabel->setProperty("iconId", strText.toInt());
        return pLabel;
    }
    }
    // A kind the switch does not handle still yields a widget, since BuildDialog uses the result
    // without a null check.
    return new QWidget(pHost);
}

} // namespace

int DluToPixelsX(const QWidget* pHost, int dlu)
{
    // With a base width of 7, 50 units are 87.5 pixels, which lround takes to 88.
    return static_cast<int>(std::lround(dlu * DialogBaseUnits(pHost).width() / 4.0));
}

int DluToPixelsY(const QWidget* pHost, int dlu)
{
    return static_cast<int>(std::lround(dlu * DialogBaseUnits(pHost).height() / 8.0));
}

CDialogControls BuildDialog(const SDialogTemplate& tmpl, QWidget* pHost)
{
    CDialogControls controls;
    // Without a host the result is empty, so each later Bind counts as a miss.
    if (pHost == nullptr)
        return controls;

    // Every template asks for the 8-point dialog font; the platform's own UI family stands
    // in for the system dialog face.
    QFont font = pHost->font();
    font.setPointSize(8);
    pHost->setFont(font);

    // A null caption leaves the host's title alone; an empty one clears it.
    if (tmpl.pszCaption != nullptr)
        pHost->setWindowTitle(TemplateText(tmpl.pszCaption));

    QButtonGroup* pGroup = nullptr;
    for (const SControlTemplate& ctl : tmpl.controls) {
        // Any entry with the flag ends the running group, even one that is no radio button; the
        // next radio button then starts a new group. Flagged radio, radio, flagged check box,
        // radio makes two groups.
        if (ctl.bGroup)
            pGroup = nullptr;
        QWidget* pControl = CreateControl(ctl, pHost);
        // An entry with a negative id is still created, placed and shown, but gets no object name
        // and cannot be looked up.
        if (ctl.nId >= 0) {
            pControl->setObjectName(QStringLiteral("ctl%1").arg(ctl.nId));
            controls.m_controls.emplace_back(ctl.nId, pControl);
        }
        pControl->setGeometry(DluToPixelsX(pHost, ctl.x), DluToPixelsY(pHost, ctl.y),
                              DluToPixelsX(pHost, ctl.cx), DluToPixelsY(pHost, ctl.cy));

        if (auto* pRadio = qobject_cast<QRadioButton*>(pControl)) {
            if (pGroup == nullptr)
                pGroup = NewRadioGroup(pHost);
            pGroup->addButton(pRadio);
        }
        if (ctl.kind == EControlKind::Icon) {
            auto* pLabel = static_cast<QLabel*>(pControl);
            pLabel->setPixmap(RenderIcon(pLabel->property("iconId").toInt(), pLabel->size(), pLabel->devicePixelRatioF()));
        }
        pControl->show();
    }

    pHost->setFixedSize(DluToPixelsX(pHost, tmpl.cx), DluToPixelsY(pHost, tmpl.cy));
    return controls;
}

QWidget* CDialogControls::Find(int nId) const
{
    if (nId < 0)
        return nullptr;
    // When ids repeat, the first entry in the template wins.
    for (const auto& [nEntry, pControl] : m_controls) {
        if (nEntry == nId)
            return pControl;
    }
    return nullptr;
}
