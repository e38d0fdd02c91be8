/*
 * Announces each showing before the base class handles it, so a directly connected slot runs
 * first.
 */
#include "app/ScannerDock.h"

#include <QShowEvent>

CScannerDock::CScannerDock(QWidget* pParent) : QDockWidget(tr("Scanner"), pParent)
{
    setObjectName(QStringLiteral("scannerDock"));
}

void CScannerDock::showEvent(QShowEvent* pEvent)
{
    emit AboutToShow();
    QDockWidget::showEvent(pEvent);
}
