/*
 * Gathers a search query and reports the user's wishes as signals, while the owner answers through
 * ShowMessage, SetBusy and SetSearchAllowed. The busy and allowed flags together decide whether
 * the search buttons work. The chosen kind decides which options show and which of them Query
 * reads, so the items of the kind box must keep the order of EFindKind.
 */
#include "app/FindBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

CFindBar::CFindBar(QWidget* pParent)
    : QWidget(pParent), m_pKind(new QComboBox(this)), m_pField(new QLineEdit(this)),
      m_pUtf16(new QCheckBox(tr("UTF-16LE"), this)), m_pType(new QComboBox(this)),
      m_pAllRegions(new QCheckBox(tr("All three regions"), this)), m_pNext(new QPushButton(tr("&Next"), this)),
      m_pPrevious(new QPushButton(tr("&Previous"), this)), m_pFindAll(new QPushButton(tr("Find &all"), this)),
      m_pMessage(new QLabel(this)), m_pClose(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    // The order of EFindKind.
    m_pKind->addItems({tr("Hex"), tr("Text"), tr("Value")});
    m_pField->setClearButtonEnabled(true);
    m_pField->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
    // TYPE names are written the same everywhere, never translated.
    for (const char* pszType : {"u8", "i8", "u16", "i16", "u32", "i32", "u16le", "i16le", "u32le", "i32le"})
        m_pType->addItem(QLatin1String(pszType));
    m_pClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_pClose->setAutoRaise(true);
    m_pClose->setToolTip(tr("Close (Esc)"));
    m_pMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(4, 2, 4, 2);
    pLayout->addWidget(m_pKind);
    pLayout->addWidget(m_pField, 2);
    pLayout->addWidget(m_pUtf16);
    pLayout->addWidget(m_pType);
    pLayout->addWidget(m_pNext);
    pLayout->addWidget(m_pPrevious);
    pLayout->addWidget(m_pFindAll);
    pLayout->addWidget(m_pAllRegions);
    pLayout->addWidget(m_pMessage, 3);
    pLayout->addWidget(m_pClose);

    // Connected after the box is filled, so filling it triggers nothing; the call at the end sets
    // the first state.
    connect(m_pKind, &QComboBox::currentIndexChanged, this, &CFindBar::UpdateOptions);
    // Return asks the button first, so it starts no search while one runs or while searching is
    // not allowed.
    connect(m_pField, &QLineEdit::returnPressed, this, [this] {
        if (m_pNext->isEnabled())
            emit NextRequested();
    });
    connect(m_pNext, &QPushButton::clicked, this, &CFindBar::NextRequested);
    connect(m_pPrevious, &QPushButton::clicked, this, &CFindBar::PreviousRequested);
    connect(m_pFindAll, &QPushButton::clicked, this, &CFindBar::FindAllRequested);
    // The button closes the bar at once, even during a search, and sends no CancelRequested.
    connect(m_pClose, &QToolButton::clicked, this, [this] {
        hide();
        emit Closed();
    });
    UpdateOptions();
}

SFindQuery CFindBar::Query() const
{
    SFindQuery query;
    query.kind = static_cast<EFindKind>(m_pKind->currentIndex());
    query.strText = m_pField->text();
    // A hidden box keeps its tick, so the tick counts only for text: tick it, switch to Hex, and
    // the query says false.
    query.bUtf16 = query.kind == EFindKind::Text && m_pUtf16->isChecked();
    if (query.kind == EFindKind::Value)
        query.strType = m_pType->currentText();
    return query;
}

bool CFindBar::AllRegions() const
{
    return m_pAllRegions->isChecked();
}

void CFindBar::Open()
{
    show();
    m_pField->setFocus(Qt::ShortcutFocusReason);
    m_pField->selectAll();
}

void CFindBar::ShowMessage(const QString& strText, bool bError)
{
    m_pMessage->setText(strText);
    // A fault stands out in bold, readable in either palette.
    QFont font = m_pMessage->font();
    // Set both ways, so a plain note after a fault loses the bold again.
    font.setBold(bError);
    m_pMessage->setFont(font);
}

QString CFindBar::Message() const
{
    return m_pMessage->text();
}

void CFindBar::SetBusy(bool bBusy)
{
    // A repeated value sends no signal. On a real change the flag and the buttons are updated
    // before it goes out, so receivers see the new state.
    if (m_bBusy == bBusy)
        return;
    m_bBusy = bBusy;
    UpdateButtons();
    emit BusyChanged(bBusy);
}

void CFindBar::SetSearchAllowed(bool bAllowed)
{
    m_bAllowed = bAllowed;
    UpdateButtons();
}

void CFindBar::UpdateButtons()
{
    // Both conditions must hold: a search that ends while searching is not allowed leaves the
    // buttons disabled.
    const bool bEnable = m_bAllowed && !m_bBusy;
    for (QPushButton* pButton : {m_pNext, m_pPrevious, m_pFindAll})
        pButton->setEnabled(bEnable);
}

void CFindBar::UpdateOptions()
{
    const auto kind = static_cast<EFindKind>(m_pKind->currentIndex());
    m_pUtf16->setVisible(kind == EFindKind::Text);
    m_pType->setVisible(kind == EFindKind::Value);
    // One hint for each kind, in the order of the kind box.
    static const char* const s_placeholders[] = {
        QT_TR_NOOP("12 ?? A? 34"),
        QT_TR_NOOP("text"),
        QT_TR_NOOP("value, e.g. 1000 or 0x3E8"),
    };
    // A box without a current item reports -1, which falls back to the first hint instead of
    // reading before the table.
    m_pField->setPlaceholderText(tr(s_placeholders[m_pKind->currentIndex() < 0 ? 0 : m_pKind->currentIndex()]));
}

void CFindBar::keyPressEvent(QKeyEvent* pEvent)
{
    // Keys that the field and the other children leave unhandled arrive here. Only a bare Esc
    // counts; with a modifier it goes on to the base class.
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
        // A running search is stopped first; a second Esc closes the bar.
        if (m_bBusy) {
            emit CancelRequested();
        } else {
            hide();
            emit Closed();
        }
        pEvent->accept();
        return;
    }
    QWidget::keyPressEvent(pEvent);
}
