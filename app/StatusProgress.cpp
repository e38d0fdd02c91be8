#include "app/StatusProgress.h"

CStatusProgress::CStatusProgress(QWidget* pParent)
    : QProgressBar(pParent)
{
    setTextVisible(true);
    setFormat(QStringLiteral("%p %"));
    setAlignment(Qt::AlignCenter);
    setRange(0, 100);
    setValue(0);
    // Hiding it leaves its pane empty rather than moving the error pane.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

void CStatusProgress::SetIdle(bool bIdle)
{
    setVisible(!bIdle);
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
