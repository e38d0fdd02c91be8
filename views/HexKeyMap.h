#pragma once
// Which caret move a key press asks of a hex view, and whether it extends the selection.

#include "views/HexViewLayout.h"

#include <QtCore/qnamespace.h>

struct SHexKey
{
    ECaretKey nKey = ECaretKey::Left;
    bool bSelect = false;  // Shift: the move extends the selection
};

// False for keys that move no caret (they may type or be a shortcut).
bool MapHexKey(int nQtKey, Qt::KeyboardModifiers modifiers, SHexKey& key);
