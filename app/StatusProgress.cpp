#include "app/StatusProgress.h"

CStatusProgress::CStatusProgress(QWidget* pParent)
    : QProgressBar(pParent)
{
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void CStatusProgress::SetRange(int nLower, int nUpper)
{
    setRange(nLower, nUpper);
}

void CStatusProgress::SetPos(int nPos)
{
    setValue(nPos);
}

void CStatusProgress::StepIt()
{
    const int nLower = minimum();
    const int nUpper = maximum();
    if (nUpper <= nLower)
        return;
    int nPos = value() + STEP;
    // Past the top the bar wraps round, so the next operation's steps show again.
    if (nPos > nUpper)
        nPos = (nPos - nLower) % (nUpper - nLower) + nLower;
    setValue(nPos);
}
