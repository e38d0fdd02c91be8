#pragma once
// "Values at caret": a small bar that shows the caret's address and the numbers that start
// there in the active memory window, following whichever window is active.

#include <QDockWidget>
#include <QMetaObject>
#include <QPointer>

class CHexViewBase;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

class CCaretValuesDock : public QDockWidget
{
    Q_OBJECT

public:
    CCaretValuesDock(QMdiArea* pArea, QWidget* pParent = nullptr);

    QString Text() const;
    CHexViewBase* View() const { return m_pView; }

private:
    void Follow(QMdiSubWindow* pWindow);

    QPointer<QMdiArea> m_pArea;
    QPointer<CHexViewBase> m_pView;
    QMetaObject::Connection m_connection;
    QLabel* m_pLabel = nullptr;
};
