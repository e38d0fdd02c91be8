/*
 * Builds the menus and the tool bar from resource tables and files their actions by command id.
 * Triggering one calls the handler given to the constructor with that id, and Enable and Check
 * reach all actions filed under an id, so that menu and tool bar agree. CreateMenus has to run
 * before SetMenuResource and SetRecentFiles, which work on the menus and entries it makes. The
 * object must live as long as its actions can be triggered, since their connections hold a pointer
 * to it.
 */
#include "app/FrameCommands.h"

#include "app/WindowMenu.h"
#include "platform/Strings.h"
#include "res/Icons.h"
#include "res/Menus.h"
#include "res/StringTable.h"
#include "res/ToolBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

CFrameCommands::CFrameCommands(QMainWindow* pFrame, QMdiArea* pMdiArea, std::function<void(int nId)> onCommand)
    : m_pFrame(pFrame), m_pMdiArea(pMdiArea), m_onCommand(std::move(onCommand))
{
}

QAction* CFrameCommands::NewAction(int nId, const QString& strText)
{
    auto* pAction = new QAction(strText, m_pFrame);
    pAction->setProperty("commandId", nId);
    // A prompt is "status text\ntool tip"; the status text shows in the message pane.
    QString strPrompt;
    // A command without a prompt keeps empty tips; a prompt without a line end sets only the
    // status text.
    if (LoadString(static_cast<std::uint32_t>(nId), strPrompt)) {
        const QStringList parts = strPrompt.split(QLatin1Char('\n'));
        pAction->setStatusTip(parts.value(0));
        if (parts.size() > 1)
            pAction->setToolTip(parts.value(1));
    }
    QObject::connect(pAction, &QAction::triggered, m_pFrame, [this, nId] { m_onCommand(nId); });
    // A command that stands in several places gets an action for each, which is why the lookups
    // below walk a range.
    m_actions.emplace(nId, pAction);
    return pAction;
}

void CFrameCommands::CreateMenus()
{
    // Both menu sets are built once and kept; SetMenuResource only changes which of them is on the
    // bar.
    for (const int nMenuId : {IDR_MAINFRAME, IDR_VIEW_MENU}) {
        QList<QMenu*>& menus = m_menus[nMenuId];
        for (const SMenuPopup& popup : MenuResource(nMenuId)) {
            auto* pMenu = new QMenu(QCoreApplication::translate("Menus", popup.pszText), m_pFrame);
            for (const SMenuItem& item : popup.items) {
                if (item.nCommand == ID_SEPARATOR) {
                    pMenu->addSeparator();
                    continue;
                }
                const QString strText = QCoreApplication::translate("Menus", item.pszText);
                if (item.nCommand == ID_FILE_MRU_FILE1) {
                    // The placeholder stands grey while the list is empty; the entries replace it.
                    m_pRecentPlaceholder = new QAction(strText, m_pFrame);
                    m_pRecentPlaceholder->setEnabled(false);
                    pMenu->addAction(m_pRecentPlaceholder);
                    // The ids run on from the first, so the id alone tells which file was chosen:
                    // the third entry is ID_FILE_MRU_FILE1 + 2. They stay hidden until
                    // SetRecentFiles fills them.
                    for (int i = 0; i < 4; ++i) {
                        QAction* pEntry = NewAction(ID_FILE_MRU_FILE1 + i, QString());
                        pEntry->setVisible(false);
                        pMenu->addAction(pEntry);
                        m_recentActions.append(pEntry);
                    }
                    continue;
                }
                // The key after the tab is the item's shortcut; Qt shows it in the key column.
                const qsizetype nTab = strText.indexOf(QLatin1Char('\t'));
                // "&Open\tCtrl+O" has its tab at 5, giving the text "&Open" and the key "Ctrl+O".
                // Without a tab the index is -1, and left(-1) returns the whole text.
                QAction* pAction = NewAction(item.nCommand, strText.left(nTab));
                // The key is read in Qt's portable form whatever the locale, so a translated item
                // must keep its key in that form.
                if (nTab >= 0)
                    pAction->setShortcut(QKeySequence(strText.mid(nTab + 1), QKeySequence::PortableText));
                if (item.nCommand == ID_WINDOW_NEW)
                    new CWindowListMenu(pMenu, m_pMdiArea);
                // These commands show a state. Qt flips the mark of a checkable action before it
                // sends triggered, so the handler runs with the mark already changed.
                if (item.nCommand == ID_VIEW_TOOLBAR || item.nCommand == ID_VIEW_STATUS_BAR
                    || item.nCommand == ID_VIEW_DRIVE_WRITE || item.nCommand == ID_VIEW_CARET_VALUES
                    || item.nCommand == ID_WINDOW_PAUSE_REFRESH || item.nCommand == ID_VIEW_LOG
                    || item.nCommand == ID_VIEW_LABELS)
                    pAction->setCheckable(true);
                pMenu->addAction(pAction);
            }
            menus.append(pMenu);
        }
    }
}

QToolBar* CFrameCommands::CreateToolBar()
{
    auto* pToolBar = new QToolBar(LoadString(IDS_TOOLBAR_TITLE), m_pFrame);
    pToolBar->setObjectName(QStringLiteral("toolBar"));
    pToolBar->setIconSize(kToolBarButtonSize);
    pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    pToolBar->setMovable(true);
    pToolBar->setFloatable(true);
    for (const int nId : ToolBarButtons()) {
        if (nId == ID_SEPARATOR) {
            pToolBar->addSeparator();
            continue;
        }
        QAction* pAction = NewAction(nId, QString());
        pAction->setIcon(LoadToolBarIcon(nId));
        // Qt derives a missing tool tip from the action's text, which is empty here. The tip is
        // therefore empty unless the prompt had a second part, and the status text stands in.
        if (pAction->toolTip().isEmpty())
            pAction->setToolTip(pAction->statusTip());
        pToolBar->addAction(pAction);
    }
    m_pFrame->addToolBar(Qt::TopToolBarArea, pToolBar);
    return pToolBar;
}

void CFrameCommands::SetMenuResource(int nMenuId)
{
    // Switching between windows with the same menu leaves the bar untouched.
    if (nMenuId == m_nCurrentMenu)
        return;
    m_nCurrentMenu = nMenuId;
    QMenuBar* pBar = m_pFrame->menuBar();
    // Clearing only takes the menus off the bar; they belong to the frame and can be put back
    // later.
    pBar->clear();
    // The const view keeps the loop from detaching the shared list.
    for (QMenu* pMenu : std::as_const(m_menus[nMenuId]))
        pBar->addMenu(pMenu);
}

void CFrameCommands::SetRecentFiles(const QStringList& files)
{
    // With two files the first two entries show as "&1 name" and "&2 name" and the rest are
    // hidden; files beyond the last entry are left out.
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* pEntry = m_recentActions[i];
        const bool bUsed = i < files.size();
        pEntry->setVisible(bUsed);
        pEntry->setText(bUsed ? QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]) : QString());
    }
    // The placeholder is null until CreateMenus has met the recent-file item.
    if (m_pRecentPlaceholder != nullptr)
        m_pRecentPlaceholder->setVisible(files.isEmpty());
}

QList<QAction*> CFrameCommands::Actions(int nId) const
{
    QList<QAction*> actions;
    // An unknown id gives an empty range and so an empty list.
    const auto range = m_actions.equal_range(nId);
    for (auto it = range.first; it != range.second; ++it)
        actions.append(it->second);
    return actions;
}

void CFrameCommands::Enable(int nId, bool bEnable)
{
    const auto range = m_actions.equal_range(nId);
    for (auto it = range.first; it != range.second; ++it)
        it->second->setEnabled(bEnable);
}

void CFrameCommands::Check(int nId, bool bCheck)
{
    const auto range = m_actions.equal_range(nId);
    for (auto it = range.first; it != range.second; ++it) {
        // setChecked does nothing on an action that is not checkable, and tool bar actions are not
        // made so when created. Setting the mark here does not send triggered, so the command is
        // not run again.
        it->second->setCheckable(true);
        it->second->setChecked(bCheck);
    }
}

QStringList CFrameCommands::Prompts() const
{
    QStringList prompts;
    // Goes through actions, not commands, so a prompt appears once for each place its command
    // stands in, and an action without a prompt adds an empty string.
    for (const auto& entry : m_actions)
        prompts.append(entry.second->statusTip());
    return prompts;
}
