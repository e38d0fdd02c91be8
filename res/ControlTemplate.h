#pragma once
// A dialog template as data, in dialog units: what the resource files declare and the
// dialog builder turns into widgets.

#include <span>

enum class EControlKind
{
    PushButton,
    DefPushButton,
    RadioButton,       // automatic; bGroup starts a new group
    RadioButtonLeftText,
    CheckBox,          // automatic
    Edit,              // single line, border, auto horizontal scroll, tab stop
    NumEdit,           // an Edit made as CNumEdit
    Static,
    Icon,
};

struct SControlTemplate
{
    int nId;          // -1 for controls without an id
    EControlKind kind;
    const char* pszText;
    int x, y, cx, cy;  // dialog units
    bool bGroup = false;
};

struct SDialogTemplate
{
    int nId;
    const char* pszCaption;  // null for a child dialog without caption
    int cx, cy;              // dialog units
    std::span<const SControlTemplate> controls;
};
