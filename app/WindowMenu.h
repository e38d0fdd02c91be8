#pragma once
// The Window menu's list of the open windows, the multiple-document way: one numbered entry
// per window below the menu's own commands, a check on the active one; choosing an entry
// activates its window.

#include <QList>
#include <QObject>

class QAction;
class QMdiArea;
class QMenu;

// Window, "Pause all refresh": holds or releases the auto refresh of the view in every window
// of the area at once; each view keeps whether and how often it refreshes.
void PauseViewRefresh(QMdiArea* pArea, bool bPaused);

class CWindowListMenu : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the menu.
    CWindowListMenu(QMenu* pMenu, QMdiArea* pArea);

    // Brings the entries up to date; the menu does it each time it opens.
    void Rebuild();

private:
    QMenu* m_pMenu;
    QMdiArea* m_pArea;
    QAction* m_pSeparator = nullptr;
    QList<QAction*> m_entries;
};
