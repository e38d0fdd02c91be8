// The interactive side of the hex view: keys, typing, the mouse and focus. Typing is worked
// out by the caret editor; the view applies what it says.

#include "views/HexViewBase.h"

#include "views/HexKeyMap.h"

#include "drive/MemoryMap.h"
#include "platform/StatusCodes.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

// ---- keyboard --------------------------------------------------------------------------------

bool CHexViewBase::event(QEvent* pEvent)
{
    // Tab and Shift+Tab move the caret between the two columns instead of the focus on to
    // the next widget; Ctrl+Tab still goes through the windows.
    if (pEvent->type() == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if ((pKey->key() == Qt::Key_Tab || pKey->key() == Qt::Key_Backtab)
            && (pKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
            SwitchCaretColumn();
            pKey->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(pEvent);
}

void CHexViewBase::SwitchCaretColumn()
{
    DropHeldDigit();
    m_layout.SetCaretInText(!m_layout.CaretInText());
    PlaceCaret();
}

void CHexViewBase::DropHeldDigit()
{
    if (m_editor.Nibble() == 0)
        return;
    m_editor.Drop();
    UpdateCaretRow();
}

void CHexViewBase::UpdateCaretRow()
{
    UpdateDecoration(m_layout.CaretRow(viewport()->width()));
}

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
    DropHeldDigit();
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
    // The hex column takes hex digits, the text column printable ASCII; the rest is ignored.
    const bool bText = m_layout.CaretInText();
    std::uint8_t byTyped = 0;
    if (bText ? !CHexCaretEditor::AsciiByte(ch, byTyped) : !CHexCaretEditor::HexDigit(ch, byTyped))
        return;
    // Memory the source cannot write (the drive's ROM, a snapshot) takes nothing typed: the
    // caret stays, and the user is told why instead of seeing the caret move as if a byte had
    // been written.
    if (!CanWriteAt(m_layout.BaseAddress() + static_cast<std::uint32_t>(m_layout.Caret()))) {
        DropHeldDigit();
        if (m_link.Reports()) {
            const std::uint32_t nAddress = m_layout.BaseAddress() + static_cast<std::uint32_t>(m_layout.Caret());
            m_link.Reports()->Refused(SRefusal{STATUS_INVALID_ADDRESS, ERefusalField::Address,
                                               QCoreApplication::translate("Reasons", "Address %1 cannot be written here")
                                                   .arg(QString::asprintf("0x%X", nAddress))});
        }
        return;
    }

    // A key types over the caret's byte alone.
    ClearSelection();
    // The byte written is always one the user can see.
    m_layout.ClampCaret();
    if (m_layout.ScrollCaretIntoView()) {
        SyncScrollBars();
        Invalidate();
    }
    const CHexCaretEditor::STyped typed =
        bText ? m_editor.TypeText(ch, m_layout.Caret()) : m_editor.Type(ch, m_layout.Caret());
    if (typed.nStep != CHexCaretEditor::EStep::Write) {
        // The first digit shows at once in the byte's place, drawn from the last read.
        UpdateCaretRow();
        PlaceCaret();  // over the low digit
        return;
    }
    const bool bReached = WriteByte(static_cast<std::uint32_t>(typed.nOffset), typed.byValue);
    const CHexCaretEditor::SWritten written = m_editor.Written(bReached);
    if (written.bNoteWrite) {
        const std::uint32_t nAddress = m_layout.BaseAddress() + static_cast<std::uint32_t>(written.nOffset);
        m_tracker.NoteWrite(nAddress, written.byValue);
        // Other windows on the drive show the byte too.
        if (m_pSource->IsLive())
            emit ByteWritten(nAddress, written.byValue);
    }
    MoveCaret(written.nCaretDelta, static_cast<std::int32_t>(m_layout.LineHeight()), false, false);
    Invalidate();  // reads the line back: the screen shows what the drive now holds
}

void CHexViewBase::OnByteWrittenElsewhere(std::uint32_t nAddress, std::uint8_t byValue)
{
    if (!m_pSource->IsLive() || nAddress < m_layout.BaseAddress() || nAddress >= m_layout.EndAddress())
        return;
    m_tracker.NoteWrite(nAddress, byValue);
    Invalidate();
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
        const std::int64_t nTop = std::max<std::int64_t>(p->First() / HEX_LINE_BYTES, nFirst) - nFirst;
        const std::int64_t nBottom = std::min<std::int64_t>(p->Last() / HEX_LINE_BYTES, nFirst + nRows - 1) - nFirst;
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
    DropHeldDigit();
    std::int32_t nCaret = 0;
    bool bInText = false;
    const bool bHit = m_layout.HitTest(ptClient.x(), ptClient.y(), nCaret, &bInText);
    if (bHit) {
        m_layout.SetCaret(nCaret);
        // The column clicked is the one typed in.
        m_layout.SetCaretInText(bInText);
    }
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
    m_ptDrag = pEvent->position().toPoint();
    // Above or below the view the drag scrolls, one line now and one a tick while it stays
    // there, so a selection can grow past what the window shows.
    if (DragScrollStep())
        m_timerDragScroll.start(DRAG_SCROLL_MS, this);
    else
        m_timerDragScroll.stop();
    DragTo(m_ptDrag);
}

bool CHexViewBase::DragScrollStep()
{
    const int nDirection = m_ptDrag.y() < 0 ? -1 : m_ptDrag.y() >= viewport()->height() ? 1 : 0;
    if (nDirection == 0 || m_layout.LineHeight() == 0)
        return false;
    ScrollBy(true, std::int64_t(nDirection) * m_layout.LineHeight());
    return true;
}

void CHexViewBase::DragTo(const QPoint& pt)
{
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
    if (pEvent->button() == Qt::LeftButton) {
        m_bDragging = false;
        m_timerDragScroll.stop();
    }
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
    m_editor.Drop();  // the whole view is read and drawn again below
    m_layout.ClampCaret();
    PlaceCaret();
    Invalidate();
}

void CHexViewBase::OnKillFocus()
{
    // A digit typed before the focus went is not finished later: its byte shows as read.
    DropHeldDigit();
    m_bDragging = false;
    m_timerDragScroll.stop();
    HideCaret();
}
