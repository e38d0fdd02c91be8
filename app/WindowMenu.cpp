/*
 * Rebuilds the window entries from the area's present windows each time the menu opens, so nothing
 * has to follow windows being opened, closed or renamed. The entries and their separator are
 * remembered between openings, and only those are removed. A separate function passes a pause on
 * to each window's view.
 */
#include "app/WindowMenu.h"

#include "app/ChildFrame.h"
#include "views/HexViewBase.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

CWindowListMenu::CWindowListMenu(QMenu* pMenu, QMdiArea* pArea) : QObject(pMenu), m_pMenu(pMenu), m_pArea(pArea)
{
    connect(m_pMenu, &QMenu::aboutToShow, this, &CWindowListMenu::Rebuild);
}

void CWindowListMenu::Rebuild()
{
    // Deleting an action also takes it out of the menu. The separator pointer is cleared before
    // the early return below, or the next opening would delete it twice.
    qDeleteAll(m_entries);
    m_entries.clear();
    delete m_pSeparator;
    m_pSeparator = nullptr;

    const QList<QMdiSubWindow*> windows = m_pArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_pSeparator = m_pMenu->addSeparator();
    const QMdiSubWindow* pActive = m_pArea->currentSubWindow();
    for (int i = 0; i < windows.size(); ++i) {
        QString strTitle = windows[i]->windowTitle();
        // A single & would mark a mnemonic: "R&D" has to be passed as "R&&D" to be shown
        // unchanged.
        strTitle.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The first nine get their digit as the mnemonic.
        const QString strText = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(strTitle)
                                      : QStringLiteral("%1 %2").arg(i + 1).arg(strTitle);
        QAction* pEntry = m_pMenu->addAction(strText);
        pEntry->setCheckable(true);
        pEntry->setChecked(windows[i] == pActive);
        // The guarded pointer turns null if the window is destroyed before its entry is chosen.
        connect(pEntry, &QAction::triggered, this, [this, pWindow = QPointer<QMdiSubWindow>(windows[i])] {
            if (pWindow) {
                if (pWindow->isMinimized())
                    pWindow->showNormal();
                m_pArea->setActiveSubWindow(pWindow);
            }
        });
        m_entries.append(pEntry);
    }
}

void PauseViewRefresh(QMdiArea* pArea, bool bPaused)
{
    const QList<QMdiSubWindow*> windows = pArea->subWindowList();
    for (QMdiSubWindow* pWindow : windows) {
        // Windows of another kind, or with no view, are passed over.
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow); pChild != nullptr && pChild->View() != nullptr)
            pChild->View()->SetRefreshPaused(bPaused);
    }
}
