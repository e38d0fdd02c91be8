/*
 * Maps a Qt key to a caret move. Control matters only for Home and End, which then go to the
 * region's ends instead of the line's; with other keys it is ignored.
 */
#include "views/HexKeyMap.h"

bool MapHexKey(int nQtKey, Qt::KeyboardModifiers modifiers, SHexKey& key)
{
    const bool bCtrl = modifiers.testFlag(Qt::ControlModifier);
    switch (nQtKey) {
    case Qt::Key_PageUp:
        key.nKey = ECaretKey::PageUp;
        break;
    case Qt::Key_PageDown:
        key.nKey = ECaretKey::PageDown;
        break;
    case Qt::Key_Left:
        key.nKey = ECaretKey::Left;
        break;
    case Qt::Key_Up:
        key.nKey = ECaretKey::Up;
        break;
    case Qt::Key_Right:
        key.nKey = ECaretKey::Right;
        break;
    case Qt::Key_Down:
        key.nKey = ECaretKey::Down;
        break;
    case Qt::Key_Home:
        key.nKey = bCtrl ? ECaretKey::RegionStart : ECaretKey::LineStart;
        break;
    case Qt::Key_End:
        key.nKey = bCtrl ? ECaretKey::RegionEnd : ECaretKey::LineEnd;
        break;
    default:
        // Leaves key exactly as the caller passed it.
        return false;
    }
    // Set either way, so a reused key keeps no old flag.
    key.bSelect = modifiers.testFlag(Qt::ShiftModifier);
    return true;
}
