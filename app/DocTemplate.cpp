/*
 * Creates a region's documents and their windows, and keeps the list of those documents.
 * OpenDocumentFile lists and titles a document before it is set up and given its first window;
 * CreateNewFrame adds further windows to it. Documents still listed when the template goes are
 * deleted with it.
 */
#include "app/DocTemplate.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MorvelDoc.h"
#include "platform/Strings.h"
#include "res/Icons.h"
#include "res/Menus.h"

#include <QFileInfo>

CDocTemplate::CDocTemplate(unsigned nId)
    : m_nId(nId), m_nMenuId(nId == IDR_VIEW_MENU ? IDR_VIEW_MENU : 0)
{
    // Fields that the string lacks come back empty instead of failing.
    const QStringList fields = ParseDocString(LoadString(nId));
    m_strDocName = fields.value(1);
    m_strFileNewName = fields.value(2);
}

CDocTemplate::~CDocTemplate()
{
    // Documents whose deferred deletion has not run yet go now, while their template exists.
    const QList<CMorvelDoc*> docs = m_docs;
    // The loop runs over a copy and the member is emptied first, so a RemoveDocument call during a
    // deletion cannot disturb it.
    m_docs.clear();
    for (CMorvelDoc* pDoc : docs)
        delete pDoc;
}

QStringList CDocTemplate::ParseDocString(const QString& strDoc)
{
    return strDoc.split(QLatin1Char('\n'));
}

QIcon CDocTemplate::Icon() const
{
    if (m_icon.isNull())
        m_icon = LoadAppIcon(static_cast<int>(m_nId));
    return m_icon;
}

CMorvelDoc* CDocTemplate::OpenDocumentFile(const QString& strPath, CMainFrame* pFrame)
{
    auto* pDoc = new CMorvelDoc(this);
    m_docs.append(pDoc);
    if (strPath.isEmpty()) {
        // The document name keeps its trailing blank, which separates the running number.
        pDoc->SetTitle(m_strDocName + QString::number(++m_nUntitledCount));
    } else {
        pDoc->SetPathName(strPath);
        pDoc->SetTitle(QFileInfo(strPath).fileName());
    }
    // The untitled number is used up even on failure: if number 2 fails, the next document is 3.
    if (!pDoc->OnNewDocument() || CreateNewFrame(pDoc, pFrame) == nullptr) {
        delete pDoc;
        return nullptr;
    }
    return pDoc;
}

CChildFrame* CDocTemplate::CreateNewFrame(CMorvelDoc* pDoc, CMainFrame* pFrame)
{
    if (pDoc == nullptr || pFrame == nullptr)
        return nullptr;
    auto* pChild = new CChildFrame(pDoc, m_nId, Icon());
    pFrame->AddChildFrame(pChild);
    return pChild;
}

void CDocTemplate::RemoveDocument(CMorvelDoc* pDoc)
{
    m_docs.removeAll(pDoc);
}
