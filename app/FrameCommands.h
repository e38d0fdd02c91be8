#pragma once
// The main frame's commands as actions: the menus of both menu resources and the tool bar,
// built from the resource tables, one action for each place a command appears, each
// triggering the frame's command handler with its id.

#include <QList>
#include <QStringList>

#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QToolBar;

class CFrameCommands
{
public:
    CFrameCommands(QMainWindow* pFrame, QMdiArea* pMdiArea, std::function<void(int nId)> onCommand);

    void CreateMenus();
    // The standard tool bar, added to the frame's top area.
    QToolBar* CreateToolBar();

    // Puts the menus of a menu resource (IDR_MAINFRAME, IDR_VIEW_MENU) in the menu bar.
    void SetMenuResource(int nMenuId);
    int CurrentMenuId() const { return m_nCurrentMenu; }
    // The recent-file entries shown in the File menu.
    void SetRecentFiles(const QStringList& files);

    // The actions of a command (several when it appears in several places).
    QList<QAction*> Actions(int nId) const;
    void Enable(int nId, bool bEnable);
    void Check(int nId, bool bCheck);
    // Every command's status bar prompt, for sizing the message pane.
    QStringList Prompts() const;

private:
    QAction* NewAction(int nId, const QString& strText);

    QMainWindow* m_pFrame;
    QMdiArea* m_pMdiArea;
    std::function<void(int nId)> m_onCommand;
    std::multimap<int, QAction*> m_actions;
    std::map<int, QList<QMenu*>> m_menus;  // by menu resource id
    QList<QAction*> m_recentActions;
    QAction* m_pRecentPlaceholder = nullptr;
    int m_nCurrentMenu = 0;
};
