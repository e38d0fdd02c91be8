#pragma once
// The status bar's progress pane: a smooth bar from 0 to 100 that long operations reset and
// step by 10, showing its percentage. A step past the top starts the bar over from the
// beginning. Idle (SetIdle) it is hidden; its pane keeps its place in the status bar.

#include <QProgressBar>

class CStatusProgress : public QProgressBar
{
    Q_OBJECT

public:
    static constexpr int STEP = 10;

    explicit CStatusProgress(QWidget* pParent = nullptr);

    void SetRange(int nLower, int nUpper);
    void SetPos(int nPos);
    void StepIt();
    // Hidden while nothing runs, shown again at 0 for the next run.
    void SetIdle(bool bIdle);
};
