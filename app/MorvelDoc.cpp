/*
 * Keeps the list of windows that show one document, retitles them whenever the list or the title
 * changes, and ends its own life once the last window is removed.
 */
#include "app/MorvelDoc.h"

#include "app/ChildFrame.h"
#include "app/DocTemplate.h"

CMorvelDoc::CMorvelDoc(CDocTemplate* pTemplate)
    : m_pTemplate(pTemplate)
{
}

CMorvelDoc::~CMorvelDoc()
{
    if (m_pTemplate != nullptr)
        m_pTemplate->RemoveDocument(this);
}

void CMorvelDoc::SetTitle(const QString& strTitle)
{
    m_strTitle = strTitle;
    UpdateFrameTitles();
}

void CMorvelDoc::AddFrame(CChildFrame* pFrame)
{
    m_frames.append(pFrame);
    UpdateFrameTitles();
}

void CMorvelDoc::RemoveFrame(CChildFrame* pFrame)
{
    // Zero means the frame was not listed, so titles and lifetime stay untouched.
    if (m_frames.removeAll(pFrame) == 0)
        return;
    if (m_frames.isEmpty()) {
        // Deletion waits for the event loop, so code still running on this object can finish.
        deleteLater();
        return;
    }
    UpdateFrameTitles();
}

void CMorvelDoc::UpdateFrameTitles()
{
    if (m_frames.size() == 1) {
        m_frames.front()->setWindowTitle(m_strTitle);
        return;
    }
    for (int i = 0; i < m_frames.size(); ++i)
        m_frames[i]->setWindowTitle(QStringLiteral("%1:%2").arg(m_strTitle).arg(i + 1));
}
