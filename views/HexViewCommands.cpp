// The hex view's context menu and its commands: goto, refresh, auto refresh, copy and the
// download of the selection.

#include "views/HexViewBase.h"

#include "drive/HexLineFormat.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "drive/LabelSet.h"
#include "views/DriveGotoDlg.h"
#include "views/LabelDlg.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QTimerEvent>

#include <vector>

// ---- context menu and commands -----------------------------------------------------------------

void CHexViewBase::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // A menu asked for from the keyboard opens at the caret, where the user's attention is.
    OnContextMenu(pEvent->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPoint() : pEvent->globalPos());
    pEvent->accept();
}

QPoint CHexViewBase::KeyboardMenuPoint() const
{
    // Under the caret's byte (its high digit); the view's corner while the caret is out of sight.
    QRect rc;
    if (m_layout.CaretPlacement(rc))
        return viewport()->mapToGlobal(QPoint(rc.left(), rc.bottom() + 1));
    return viewport()->mapToGlobal(QPoint(0, 0));
}

void CHexViewBase::OnContextMenu(const QPoint& ptScreen)
{
    DropHeldDigit();
    PlaceCaret();  // back on the high digit
    QPointer<CHexViewBase> pSelf(this);
    QPointer<QMenu> pMenu = new QMenu(this);
    // The keys are the main frame's (Drive, "Goto"; View, "Refresh"): shown here only.
    QAction* pGoto = pMenu->addAction(LoadString(IDS_VIEW_GOTO));
    pGoto->setData(ID_GOTO);
    pGoto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    QAction* pRefresh = pMenu->addAction(LoadString(IDS_VIEW_REFRESH));
    pRefresh->setData(ID_REFRESH);
    pRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* pAuto = pMenu->addAction(LoadString(IDS_VIEW_AUTO_REFRESH));
    pAuto->setData(ID_AUTO_REFRESH);
    pAuto->setCheckable(true);
    pAuto->setChecked(m_bAutoRefresh);
    // Static bytes never change by themselves: reading them on a timer would show nothing new.
    pAuto->setEnabled(m_pSource->IsLive());
    // A period is taken from its own signal: an item of a submenu may reach exec()'s answer
    // or not, depending on how it was chosen.
    int nChosenMs = 0;
    QMenu* pPeriods = pMenu->addMenu(LoadString(IDS_VIEW_REFRESH_EVERY));
    pPeriods->setEnabled(m_pSource->IsLive());
    for (const int nMs : REFRESH_PERIODS_MS) {
        const QString strText = nMs % 1000 == 0 ? LoadString(IDS_PERIOD_SECONDS).arg(nMs / 1000)
                                                : LoadString(IDS_PERIOD_MILLISECONDS).arg(nMs);
        QAction* pPeriod = pPeriods->addAction(strText);
        pPeriod->setCheckable(true);
        pPeriod->setChecked(nMs == m_nRefreshMs);
        connect(pPeriod, &QAction::triggered, pMenu, [&nChosenMs, nMs] { nChosenMs = nMs; });
    }
    pMenu->addSeparator();
    QAction* pCopy = pMenu->addAction(LoadString(IDS_VIEW_COPY));
    pCopy->setData(ID_COPY);
    pCopy->setShortcut(QKeySequence::Copy);  // shown only: the view handles the key itself
    pCopy->setEnabled(m_selection.IsActive());
    QAction* pDownload = pMenu->addAction(LoadString(IDS_VIEW_DOWNLOAD_SELECTION));
    pDownload->setData(ID_DOWNLOAD_SELECTION);
    pDownload->setEnabled(CanDownloadSelection());
    QAction* pLabel = pMenu->addAction(LoadString(IDS_VIEW_LABEL));
    pLabel->setData(ID_LABEL);
    pLabel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));  // the main frame's key, shown here
    pLabel->setEnabled(m_pLabels != nullptr);
    QAction* pWatch = pMenu->addAction(QCoreApplication::translate("Menus", "&Watch"));
    pWatch->setData(ID_WATCH);
    pWatch->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));  // the main frame's key, shown here
    pWatch->setEnabled(m_pSource->IsLive());
    pMenu->addSeparator();
    QAction* pCompare = pMenu->addAction(QCoreApplication::translate("Menus", "Compare &with\u2026"));
    pCompare->setData(ID_COMPARE);
    QAction* pStop = pMenu->addAction(QCoreApplication::translate("Menus", "S&top Comparing"));
    pStop->setData(ID_STOP_COMPARE);
    pStop->setEnabled(m_pCompare != nullptr);

    const QAction* pChosen = pMenu->exec(ptScreen);
    const int nCommand = pChosen != nullptr ? pChosen->data().toInt() : 0;
    delete pMenu;
    if (!pSelf)
        return;
    switch (nCommand) {
    case ID_GOTO:
        OnGoto();
        break;
    case ID_REFRESH:
        OnRefresh();
        break;
    case ID_AUTO_REFRESH:
        OnAutoRefresh();
        break;
    case ID_COPY:
        OnCopy();
        break;
    case ID_DOWNLOAD_SELECTION:
        OnDownloadSelection();
        break;
    case ID_LABEL:
        OnLabel();
        break;
    case ID_COMPARE:
        emit CompareRequested();
        break;
    case ID_STOP_COMPARE:
        emit StopCompareRequested();
        break;
    case ID_WATCH:
        emit WatchRequested();
        break;
    default:
        if (nChosenMs != 0)
            OnRefreshPeriod(nChosenMs);
        break;
    }
}

void CHexViewBase::OnRefresh()
{
    Invalidate();
}

void CHexViewBase::OnAutoRefresh()
{
    if (!m_pSource->IsLive())
        return;
    m_bAutoRefresh = !m_bAutoRefresh;
    UpdateRefreshTimer();
}

void CHexViewBase::OnRefreshPeriod(int nMs)
{
    if (!m_pSource->IsLive() || nMs <= 0)
        return;
    m_nRefreshMs = nMs;
    m_bAutoRefresh = true;
    UpdateRefreshTimer();
}

void CHexViewBase::SetRefreshPaused(bool bPaused)
{
    m_bRefreshPaused = bPaused;
    UpdateRefreshTimer();
}

void CHexViewBase::UpdateRefreshTimer()
{
    // start() on a running timer restarts it with the new period.
    if (m_bAutoRefresh && !m_bRefreshPaused && m_pSource->IsLive())
        m_timerRefresh.start(m_nRefreshMs, this);
    else
        m_timerRefresh.stop();
}

void CHexViewBase::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_timerRefresh.timerId()) {
        Invalidate();
    } else if (pEvent->timerId() == m_timerDragScroll.timerId()) {
        if (m_bDragging && DragScrollStep())
            DragTo(m_ptDrag);
        else
            m_timerDragScroll.stop();
    } else {
        QAbstractScrollArea::timerEvent(pEvent);
    }
}

void CHexViewBase::OnGoto()
{
    QPointer<CHexViewBase> pSelf(this);
    QPointer<CDriveGotoDlg> pDlg = new CDriveGotoDlg(this);
    pDlg->m_pReporter = m_link.Reports();
    pDlg->SetLabels(m_pLabels);
    pDlg->m_nMinAddress = m_layout.BaseAddress();
    pDlg->m_nMaxAddress = m_pSource->EndAddress();
    pDlg->SetAddress(CaretAddress());
    const int nResult = pDlg->exec();
    if (!pSelf || !pDlg)
        return;
    const std::uint32_t nAddress = pDlg->m_nAddress;
    delete pDlg;
    if (nResult != QDialog::Accepted)
        return;
    m_layout.SetCaret(static_cast<std::int32_t>(nAddress - m_layout.BaseAddress()));
    ClearSelection();
    MoveCaret(0, m_layout.GotoScroll(), true, true);
}

bool CHexViewBase::SelectRange(std::uint32_t nFirst, std::uint32_t nLast)
{
    const std::uint32_t nBase = m_layout.BaseAddress();
    if (!m_pSource || nFirst > nLast || nFirst < nBase || nLast >= m_pSource->EndAddress())
        return false;
    DropHeldDigit();
    const CHexSelection before = m_selection;
    const auto nLastOffset = static_cast<std::int32_t>(nLast - nBase);
    m_layout.SetCaret(static_cast<std::int32_t>(nFirst - nBase));
    // Anchored at the last byte, so that the caret stays on the first: the next search
    // forward starts after it.
    m_selection.Clear(nLastOffset);
    m_selection.ExtendTo(nLastOffset, m_layout.Caret());
    MoveCaret(0, m_layout.GotoScroll(), true, true);
    UpdateSelection(before);
    return true;
}

void CHexViewBase::OnCopy()
{
    if (!m_selection.IsActive())
        return;
    // Fresh from the source, like a repaint; a failed read is reported there and copies nothing.
    const std::uint32_t nAddress = m_layout.BaseAddress() + static_cast<std::uint32_t>(m_selection.First());
    const std::uint32_t nCount = m_selection.Size();
    std::vector<std::uint8_t> bytes(nCount);
    if (ReadBytes(nAddress, bytes.data(), nCount) != nCount)
        return;
    if (QClipboard* pClipboard = QGuiApplication::clipboard())
        pClipboard->setText(FormatCopyText(nAddress, bytes.data(), bytes.size()));
}

bool CHexViewBase::SelectedRange(std::uint32_t& nFirst, std::uint32_t& nLast) const
{
    if (!m_selection.IsActive())
        return false;
    nFirst = m_layout.BaseAddress() + static_cast<std::uint32_t>(m_selection.First());
    nLast = m_layout.BaseAddress() + static_cast<std::uint32_t>(m_selection.Last());
    return true;
}

void CHexViewBase::OnDownloadSelection()
{
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    if (CanDownloadSelection() && SelectedRange(nFirst, nLast))
        emit DownloadRequested(nFirst, nLast);
}

bool CHexViewBase::CanDownloadSelection() const
{
    // A download transfers from the drive: the selection must be drive memory.
    return m_selection.IsActive() && m_bDownloadAllowed && m_pSource->IsLive();
}

void CHexViewBase::OnLabel()
{
    if (m_pLabels == nullptr)
        return;
    DropHeldDigit();
    // The label the caret is in is edited; otherwise the selection, or the caret's byte, is named.
    SLabel label;
    QString strEditing;
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    const SLabel* pCovering = m_selection.IsActive() ? nullptr : m_pLabels->Covering(CaretAddress());
    if (pCovering != nullptr) {
        label = *pCovering;
        strEditing = pCovering->strName;
    } else if (SelectedRange(nFirst, nLast)) {
        label.nAddress = nFirst;
        label.nLength = nLast - nFirst + 1;
    } else {
        label.nAddress = CaretAddress();
    }
    QPointer<CHexViewBase> pSelf(this);
    QPointer<CLabelDlg> pDlg = new CLabelDlg(m_pLabels, strEditing, this);
    pDlg->SetLabel(label);
    pDlg->exec();
    delete pDlg;
    if (pSelf)
        setFocus();
}

bool CHexViewBase::ShowRange(std::uint32_t nFirst, std::uint32_t nLast)
{
    const std::uint32_t nBase = m_layout.BaseAddress();
    if (nFirst < nBase || nFirst >= m_pSource->EndAddress() || nLast < nFirst)
        return false;
    nLast = std::min(nLast, m_pSource->EndAddress() - 1);
    DropHeldDigit();
    const CHexSelection before = m_selection;
    const auto nStart = static_cast<std::int32_t>(nFirst - nBase);
    m_layout.SetCaret(nStart);
    m_selection.Clear(nStart);
    if (nLast > nFirst)
        m_selection.ExtendTo(nStart, static_cast<std::int32_t>(nLast - nBase));
    UpdateSelection(before);
    MoveCaret(0, m_layout.GotoScroll(), true, true);
    return true;
}
