#pragma once
// The dialog templates in dialog units: the drive write bar's (the dialogs build themselves
// with layouts). Build one with BuildDialog(DialogTemplate(IDD_...), this) and bind the
// controls it works with to typed members. BuildDialog connects no button: a dialog wires its own buttons, including
// OK (1) and Cancel (2). The control ids only name a template's entries to its own dialog; the
// texts are the translation sources of the context "Dialogs".

#include "res/ControlTemplate.h"

enum : int
{
    IDD_DRIVE_WRITE = 135,
};

enum : int
{
    IDC_STATIC = -1,
    IDOK = 1,
    IDCANCEL = 2,
    IDC_EDIT_ADDRESS = 1012,
    IDC_EDIT_DATA = 1013,
    IDC_WRITE = 1014,
    IDC_16BITS = 1015,
};

// The template with that id, or null.
const SDialogTemplate* FindDialogTemplate(int nId);
// The template with that id; an id without a template gives an empty, caption-less template.
const SDialogTemplate& DialogTemplate(int nId);
