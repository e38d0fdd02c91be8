#pragma once
// A multiple-document template: one memory region's document string, icon, optional menu
// and running title count, and the factory of its windows.

#include <QIcon>
#include <QList>
#include <QString>

class CChildFrame;
class CMainFrame;
class CMorvelDoc;

class CDocTemplate
{
public:
    // nId names the document string, the icon and (for 132) the menu.
    explicit CDocTemplate(unsigned nId);
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    unsigned Id() const { return m_nId; }
    QString DocName() const { return m_strDocName; }
    QString FileNewName() const { return m_strFileNewName; }
    // The menu the template's windows install; 0 when they leave the menu bar alone.
    int MenuId() const { return m_nMenuId; }
    // One icon for all the template's windows: each icon of its own would render its pixmaps
    // afresh into the process-wide pixmap cache, so that opening windows all day would fill it.
    QIcon Icon() const;

    // A new document with one visible window in pFrame's client area: untitled ("ROM 2") when
    // strPath is empty, else titled with the file's name. Null when no window can be made.
    CMorvelDoc* OpenDocumentFile(const QString& strPath, CMainFrame* pFrame);
    // Another window on an open document.
    CChildFrame* CreateNewFrame(CMorvelDoc* pDoc, CMainFrame* pFrame);

    const QList<CMorvelDoc*>& Documents() const { return m_docs; }
    void RemoveDocument(CMorvelDoc* pDoc);

    // Splits a document string at its line ends: window title, document name, file-new name.
    static QStringList ParseDocString(const QString& strDoc);

private:
    unsigned m_nId;
    int m_nMenuId;
    mutable QIcon m_icon;  // made on first use, when the application is sure to exist
    QString m_strDocName;
    QString m_strFileNewName;
    int m_nUntitledCount = 0;
    QList<CMorvelDoc*> m_docs;
};
