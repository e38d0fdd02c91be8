#pragma once
// The document shared by the three memory regions. It holds no data: every view reads the
// drive itself. It only gives its windows their title and their place among the windows.

#include <QList>
#include <QObject>
#include <QString>

class CChildFrame;
class CDocTemplate;

class CMorvelDoc : public QObject
{
    Q_OBJECT

public:
    explicit CMorvelDoc(CDocTemplate* pTemplate);
    ~CMorvelDoc() override;

    bool OnNewDocument() { return true; }
    bool IsModified() const { return false; }  // never set: closing never asks to save

    CDocTemplate* Template() const { return m_pTemplate; }
    const QString& Title() const { return m_strTitle; }
    void SetTitle(const QString& strTitle);
    const QString& PathName() const { return m_strPathName; }
    void SetPathName(const QString& strPath) { m_strPathName = strPath; }

    const QList<CChildFrame*>& Frames() const { return m_frames; }
    void AddFrame(CChildFrame* pFrame);
    // The document goes when its last window has gone.
    void RemoveFrame(CChildFrame* pFrame);

private:
    // "ROM 1" with one window; "ROM 1:1", "ROM 1:2" with several.
    void UpdateFrameTitles();

    CDocTemplate* m_pTemplate;
    QString m_strTitle;
    QString m_strPathName;
    QList<CChildFrame*> m_frames;
};
