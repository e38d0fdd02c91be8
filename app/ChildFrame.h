#pragma once
// The window of one memory view inside the main frame's client area.

#include <QMdiSubWindow>
#include <QPointer>

class CHexViewBase;
class CMorvelDoc;

class CChildFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    CChildFrame(CMorvelDoc* pDoc, unsigned nTemplateId, const QIcon& icon, QWidget* pParent = nullptr);
    ~CChildFrame() override;

    CMorvelDoc* Document() const;
    unsigned TemplateId() const { return m_nTemplateId; }
    // The region view, or null when it could not be made.
    CHexViewBase* View() const;

signals:
    // The window is closing for good; the frame's menu rules run on it.
    void Closing(CChildFrame* pFrame);

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QPointer<CMorvelDoc> m_pDoc;
    unsigned m_nTemplateId;
};
