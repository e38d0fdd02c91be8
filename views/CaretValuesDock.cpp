/*
 * Shows the caret values of the active hex view in a dock. Follow() runs on each window
 * activation, finds the view inside the window and connects that view's signal straight to the
 * label. One stored connection ties the label to one view at a time.
 */
#include "views/CaretValuesDock.h"

#include "platform/Strings.h"
#include "res/StringTable.h"
#include "views/HexViewBase.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

CCaretValuesDock::CCaretValuesDock(QMdiArea* pArea, QWidget* pParent)
    : QDockWidget(LoadString(IDS_CARET_VALUES_TITLE), pParent), m_pArea(pArea)
{
    setObjectName(QStringLiteral("caretValuesBar"));
    m_pLabel = new QLabel(this);
    m_pLabel->setFont(CreateViewFont());
    // Plain text keeps the table's blanks and line breaks, and no label name can be taken for
    // markup.
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pLabel->setMargin(4);
    setWidget(m_pLabel);
    if (pArea != nullptr) {
        connect(pArea, &QMdiArea::subWindowActivated, this, &CCaretValuesDock::Follow);
        // The signal tells only of later activations, so a window that is already active is picked
        // up here.
        Follow(pArea->currentSubWindow());
    }
}

QString CCaretValuesDock::Text() const
{
    return m_pLabel->text();
}

void CCaretValuesDock::Follow(QMdiSubWindow* pWindow)
{
    // The area reports no window while the application is inactive; its current one stays.
    if (pWindow == nullptr && m_pArea != nullptr)
        pWindow = m_pArea->currentSubWindow();
    CHexViewBase* pView = pWindow != nullptr ? qobject_cast<CHexViewBase*>(pWindow->widget()) : nullptr;
    // The same view keeps its connection. A null view goes on, so that the label is cleared even
    // when m_pView has become null because its view was destroyed.
    if (pView == m_pView && pView != nullptr)
        return;
    // Without this the view followed before would go on writing its values into the label.
    disconnect(m_connection);
    m_pView = pView;
    if (pView == nullptr) {
        m_pLabel->clear();
        return;
    }
    m_connection = connect(pView, &CHexViewBase::CaretValuesChanged, m_pLabel, &QLabel::setText);
    // The signal brings only later changes; the present text has to be fetched once.
    m_pLabel->setText(pView->CaretValuesText());
}
