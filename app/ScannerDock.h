#pragma once
// The "Scanner" pane's dock. Its controls (CScannerPane) are many and most sessions never
// open it, so the frame builds them when the dock is first shown; the dock itself exists
// from the start, so that a layout saved with the pane open brings it back.

#include <QDockWidget>

class CScannerDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit CScannerDock(QWidget* pParent);

signals:
    // Before the dock first shows: the time to give it its controls.
    void AboutToShow();

protected:
    void showEvent(QShowEvent* pEvent) override;
};
