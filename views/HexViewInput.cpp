// The interactive side of the hex view: keys, typing, the mouse, focus, the context menu and
// its commands.

#include "views/HexViewBase.h"

#include "drive/HexLineFormat.h"
#include "views/DriveGotoDlg.h"
#include "views/HexKeyMap.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <vector>

// ---- keyboard --------------------------------------------------------------------------------

void CHexViewBase::keyPressEvent(QKeyEvent* pEvent)
{
    // With Ctrl, Alt or Meta held a key is a shortcut or a menu's, never a digit typed over a
    // byte, even when the platform hands it text.
    const bool bShortcut = (pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    SHexKey key;
    if (pEvent->matches(QKeySequence::Copy)) {
        OnCopy();
        pEvent->accept();
    } else if (pEvent->key() == Qt::Key_F10 && pEvent->modifiers() == Qt::ShiftModifier) {
        // The Menu key arrives as a context menu event; Shift+F10 only as a key.
        OnContextMenu(KeyboardMenuPoint());
        pEvent->accept();
    } else if (MapHexKey(pEvent->key(), pEvent->modifiers(), key)) {
        OnKeyDown(key);
        pEvent->accept();
    } else if (!bShortcut && !pEvent->text().isEmpty() && pEvent->text().at(0).isPrint()) {
        OnChar(pEvent->text().at(0));
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CHexViewBase::OnKeyDown(const SHexKey& key)
{
    const CHexSelection before = m_selection;
    const std::int32_t nOldCaret = m_layout.Caret();
    m_nNibble = 0;
    if (CHexViewLayout::IsJump(key.nKey)) {
        m_layout.SetCaret(m_layout.JumpTarget(key.nKey));
        if (m_layout.ScrollCaretIntoView()) {
            SyncScrollBars();
            Invalidate();
        }
        PlaceCaret();
    } else {
        std::int32_t nDelta = 0;
        std::int32_t nScroll = 0;
        m_layout.KeyDeltas(key.nKey, nDelta, nScroll);
        MoveCaret(nDelta, nScroll, true, false);
    }
    if (key.bSelect)
        m_selection.ExtendTo(nOldCaret, m_layout.Caret());
    else
        m_selection.Clear(m_layout.Caret());
    UpdateSelection(before);
}

void CHexViewBase::OnChar(QChar ch)
{
    const char16_t c = ch.toUpper().unicode();
    std::uint8_t byDigit;
    if (c >= u'0' && c <= u'9')
        byDigit = static_cast<std::uint8_t>(c - u'0');
    else if (c >= u'A' && c <= u'F')
        byDigit = static_cast<std::uint8_t>(c - u'A' + 10);
    else
        return;

    // A digit types over the caret's byte alone.
    ClearSelection();
    // The byte written is always one the user can see.
    m_layout.ClampCaret();
    if (m_layout.ScrollCaretIntoView()) {
        SyncScrollBars();
        Invalidate();
    }
    if (++m_nNibble == 1) {
        m_byEdit = static_cast<std::uint8_t>(byDigit << 4);
        PlaceCaret();
        return;
    }
    m_nNibble = 0;
    m_byEdit |= byDigit;
    // The next read compares with what the user wrote, so the user's own byte is not marked
    // as changed by the drive.
    if (WriteByte(static_cast<std::uint32_t>(m_layout.Caret()), m_byEdit))
        m_tracker.NoteWrite(m_layout.BaseAddress() + static_cast<std::uint32_t>(m_layout.Caret()), m_byEdit);
    MoveCaret(1, static_cast<std::int32_t>(m_layout.LineHeight()), false, false);
    Invalidate();  // reads the line back: the screen shows what the drive now holds
}

// ---- selection -------------------------------------------------------------------------------

void CHexViewBase::ClearSelection()
{
    const CHexSelection before = m_selection;
    m_selection.Clear(m_layout.Caret());
    UpdateSelection(before);
}

void CHexViewBase::UpdateSelection(const CHexSelection& before)
{
    if (before.IsActive() == m_selection.IsActive() && before.First() == m_selection.First()
        && before.Last() == m_selection.Last())
        return;
    // Only the rows of the old and the new run are drawn again, from the last read.
    const std::int64_t nFirst = m_layout.FirstLine();
    const std::int64_t nRows = m_layout.RowCount(static_cast<std::uint32_t>(viewport()->height()));
    for (const CHexSelection* p : {&before, static_cast<const CHexSelection*>(&m_selection)}) {
        if (!p->IsActive())
            continue;
        const std::int64_t nTop = std::max<std::int64_t>(p->First() / 16, nFirst) - nFirst;
        const std::int64_t nBottom = std::min<std::int64_t>(p->Last() / 16, nFirst + nRows - 1) - nFirst;
        if (nBottom < nTop)
            continue;
        UpdateDecoration(QRect(0, int(nTop * m_layout.LineHeight()), viewport()->width(),
                               int((nBottom - nTop + 1) * m_layout.LineHeight())));
    }
}

// ---- mouse -----------------------------------------------------------------------------------

void CHexViewBase::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonDown(pEvent->position().toPoint(), pEvent->modifiers().testFlag(Qt::ShiftModifier));
}

void CHexViewBase::OnLButtonDown(const QPoint& ptClient, bool bExtend)
{
    // A click off the bytes of a line (separators, margins) leaves the caret where it was, so
    // the next digits never land on a byte the user did not pick.
    const CHexSelection before = m_selection;
    const std::int32_t nOldCaret = m_layout.Caret();
    m_nNibble = 0;
    std::int32_t nCaret = 0;
    const bool bHit = m_layout.HitTest(ptClient.x(), ptClient.y(), nCaret);
    if (bHit)
        m_layout.SetCaret(nCaret);
    m_layout.ClampCaret();
    if (bHit && bExtend)
        m_selection.ExtendTo(nOldCaret, m_layout.Caret());
    else
        m_selection.Clear(m_layout.Caret());
    m_bDragging = bHit;
    PlaceCaret();
    UpdateSelection(before);
}

void CHexViewBase::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDragging || !(pEvent->buttons() & Qt::LeftButton))
        return;
    const QPoint pt = pEvent->position().toPoint();
    std::int32_t nCaret = 0;
    if (!m_layout.DragHitTest(pt.x(), pt.y(), nCaret) || nCaret == m_layout.Caret())
        return;
    const CHexSelection before = m_selection;
    m_layout.SetCaret(nCaret);
    m_selection.DragTo(m_layout.Caret());
    PlaceCaret();
    UpdateSelection(before);
}

void CHexViewBase::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        m_bDragging = false;
}

// ---- focus -----------------------------------------------------------------------------------

void CHexViewBase::focusInEvent(QFocusEvent* pEvent)
{
    // A popup menu borrows the focus without the view losing it.
    if (pEvent->reason() != Qt::PopupFocusReason)
        OnSetFocus();
}

void CHexViewBase::focusOutEvent(QFocusEvent* pEvent)
{
    if (pEvent->reason() != Qt::PopupFocusReason)
        OnKillFocus();
}

void CHexViewBase::OnSetFocus()
{
    m_nNibble = 0;
    m_layout.ClampCaret();
    PlaceCaret();
    Invalidate();
}

void CHexViewBase::OnKillFocus()
{
    m_bDragging = false;
    HideCaret();
}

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
    m_nNibble = 0;
    PlaceCaret();  // back on the high digit
    QPointer<CHexViewBase> pSelf(this);
    QPointer<QMenu> pMenu = new QMenu(this);
    pMenu->addAction(QStringLiteral("Goto"))->setData(ID_GOTO);
    pMenu->addAction(QStringLiteral("Refresh"))->setData(ID_REFRESH);
    QAction* pAuto = pMenu->addAction(QStringLiteral("Auto refresh"));
    pAuto->setData(ID_AUTO_REFRESH);
    pAuto->setCheckable(true);
    pAuto->setChecked(m_bAutoRefresh);
    pMenu->addSeparator();
    QAction* pCopy = pMenu->addAction(QStringLiteral("Copy"));
    pCopy->setData(ID_COPY);
    pCopy->setShortcut(QKeySequence::Copy);  // shown only: the view handles the key itself
    pCopy->setEnabled(m_selection.IsActive());
    QAction* pDownload = pMenu->addAction(QStringLiteral("Download selection\u2026"));
    pDownload->setData(ID_DOWNLOAD_SELECTION);
    pDownload->setEnabled(m_selection.IsActive());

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
    default:
        break;
    }
}

void CHexViewBase::OnRefresh()
{
    Invalidate();
}

void CHexViewBase::OnAutoRefresh()
{
    if (m_bAutoRefresh) {
        m_timerRefresh.stop();
        m_bAutoRefresh = false;
    } else {
        m_bAutoRefresh = true;
        m_timerRefresh.start(AUTO_REFRESH_MS, this);
    }
}

void CHexViewBase::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_timerRefresh.timerId())
        Invalidate();
    else
        QAbstractScrollArea::timerEvent(pEvent);
}

void CHexViewBase::OnGoto()
{
    QPointer<CHexViewBase> pSelf(this);
    QPointer<CDriveGotoDlg> pDlg = new CDriveGotoDlg(this);
    pDlg->m_nMinAddress = m_layout.BaseAddress();
    pDlg->m_nMaxAddress = m_layout.EndAddress();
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

void CHexViewBase::OnCopy()
{
    if (!m_selection.IsActive())
        return;
    // Fresh from the drive, like a repaint; a failed read is reported there and copies nothing.
    const std::uint32_t nAddress = m_layout.BaseAddress() + static_cast<std::uint32_t>(m_selection.First());
    const std::uint32_t nCount = m_selection.Size();
    std::vector<std::uint8_t> bytes(nCount);
    if (ReadBytes(nAddress, bytes.data(), nCount) != nCount)
        return;
    if (QClipboard* pClipboard = QGuiApplication::clipboard())
        pClipboard->setText(FormatCopyText(nAddress, bytes.data(), bytes.size()));
}

void CHexViewBase::OnDownloadSelection()
{
    if (m_selection.IsActive())
        emit DownloadRequested(m_layout.BaseAddress() + static_cast<std::uint32_t>(m_selection.First()),
                               m_layout.BaseAddress() + static_cast<std::uint32_t>(m_selection.Last()));
}
