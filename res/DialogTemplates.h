#pragma once
// Every dialog template of the program, in dialog units. Build one with
// BuildDialog(DialogTemplate(IDD_...), this) and bind the controls the dialog works with to
// typed members. BuildDialog connects no button: a dialog wires its own buttons, including
// OK (1) and Cancel (2). The control ids only name a template's entries to its own dialog; the
// texts are the translation sources of the context "Dialogs".

#include "res/ControlTemplate.h"

enum : int
{
    IDD_ABOUTBOX = 100,
    IDD_DRIVE_DOWNLOAD = 130,
    IDD_USB_FIRMWARE = 131,
    IDD_DRIVE_UPLOAD = 132,
    IDD_DRIVE_WRITE = 135,
    IDD_DRIVE_GOTO = 136,
};

enum : int
{
    IDC_STATIC = -1,
    IDOK = 1,
    IDCANCEL = 2,
    IDC_END_ADDR = 1000,     // radio "End addr"
    IDC_LENGTH = 1001,       // radio "Length"
    IDC_EDIT_START = 1002,
    IDC_EDIT_END = 1003,
    IDC_EDIT_LENGTH = 1004,
    IDC_DOWNLOAD = 1005,
    IDC_RADIO_FLASH = 1006,
    IDC_FIRMWARE = 1007,
    IDC_EXECUTE = 1008,
    IDC_RESET = 1009,
    IDC_UPLOAD = 1010,
    IDC_FILE_LENGTH = 1011,  // radio "File length"
    IDC_EDIT_ADDRESS = 1012, // write bar address, goto address
    IDC_EDIT_DATA = 1013,
    IDC_WRITE = 1014,
    IDC_16BITS = 1015,
    IDC_GOTO = 1016,
    IDC_GOTO_ERROR = 1017,   // goto: why the address was refused
    IDC_VERIFY = 1018,       // check box "Verify" of the upload dialog
    IDC_DOWNLOAD_NOTE = 1019, // download: where the chunks of a download cut short went
    IDC_RADIO_RAM = 1020,    // radio "RAM" of the firmware dialog
};

// The template with that id, or null.
const SDialogTemplate* FindDialogTemplate(int nId);
// The template with that id; an id without a template gives an empty, caption-less template.
const SDialogTemplate& DialogTemplate(int nId);
