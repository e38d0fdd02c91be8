/*
 * Ties one MDI window to its document: the constructor registers the frame, and an accepted close
 * or the destructor takes it off again.
 */
#include "app/ChildFrame.h"

#include "app/MorvelDoc.h"
#include "views/RegionViews.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(CMorvelDoc* pDoc, unsigned nTemplateId, const QIcon& icon, QWidget* pParent)
    : QMdiSubWindow(pParent), m_pDoc(pDoc), m_nTemplateId(nTemplateId)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(icon);
    if (CHexViewBase* pView = CreateRegionView(nTemplateId, this))
        setWidget(pView);
    if (m_pDoc != nullptr)
        m_pDoc->AddFrame(this);
}

CChildFrame::~CChildFrame()
{
    // After an accepted close this is the second call for the same frame. The guarded pointer is
    // null if the document went first.
    if (m_pDoc != nullptr)
        m_pDoc->RemoveFrame(this);
}

CMorvelDoc* CChildFrame::Document() const
{
    return m_pDoc;
}

CHexViewBase* CChildFrame::View() const
{
    return qobject_cast<CHexViewBase*>(widget());
}

void CChildFrame::closeEvent(QCloseEvent* pEvent)
{
    QMdiSubWindow::closeEvent(pEvent);
    // A refused close keeps the frame registered and sends no signal.
    if (!pEvent->isAccepted())
        return;
    // The document lets go at once (titles of its other windows), not when Qt deletes us.
    if (m_pDoc != nullptr)
        m_pDoc->RemoveFrame(this);
    emit Closing(this);
}
