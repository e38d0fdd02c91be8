#include "res/DialogTemplates.h"

#include "res/Icons.h"
#include "res/Version.h"

#include <QtGlobal>

namespace {

using K = EControlKind;

constexpr int ParseId(const char* psz)
{
    int n = 0;
    for (; *psz; ++psz)
        n = n * 10 + (*psz - '0');
    return n;
}
static_assert(ParseId(IDI_APP_TEXT) == IDI_APP);

const SControlTemplate s_about[] = {
    {IDC_STATIC, K::Icon, IDI_APP_TEXT, 11, 17, 20, 20},
    // The version is pasted in by the build, so this line has no translation source.
    {IDC_STATIC, K::Static, "Palomir Version " PALOMIR_VERSION, 36, 12, 119, 8},
    {IDOK, K::DefPushButton, QT_TRANSLATE_NOOP("Dialogs", "OK"), 178, 7, 50, 16},
};

const SControlTemplate s_download[] = {
    {IDCANCEL, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), 129, 77, 50, 14},
    {IDC_STATIC, K::Static, QT_TRANSLATE_NOOP("Dialogs", "Start addr"), 14, 7, 49, 8, true},
    {IDC_END_ADDR, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "End addr"), 14, 28, 49, 10},
    {IDC_LENGTH, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "Length"), 14, 49, 49, 10},
    {IDC_EDIT_START, K::NumEdit, "", 70, 7, 40, 14},
    {IDC_EDIT_END, K::NumEdit, "", 70, 28, 40, 14},
    {IDC_EDIT_LENGTH, K::NumEdit, "", 70, 49, 40, 14},
    {IDC_DOWNLOAD, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Download"), 7, 77, 50, 14},
    // Below the buttons, so that every other control keeps its place; the dialog grows by 20.
    {IDC_DOWNLOAD_NOTE, K::Static, "", 7, 96, 172, 16},
};

const SControlTemplate s_firmware[] = {
    {IDCANCEL, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), 129, 90, 50, 14},
    {IDC_RADIO_FLASH, K::RadioButton, QT_TRANSLATE_NOOP("Dialogs", "Flash"), 14, 7, 33, 10, true},
    {IDC_RADIO_RAM, K::RadioButton, QT_TRANSLATE_NOOP("Dialogs", "RAM"), 14, 24, 38, 10},
    {IDC_FIRMWARE, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Firmware"), 7, 48, 50, 14},
    {IDC_EXECUTE, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Execute"), 7, 69, 50, 14},
    {IDC_RESET, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Reset"), 7, 90, 50, 14},
};

const SControlTemplate s_upload[] = {
    {IDCANCEL, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), 129, 94, 50, 14},
    {IDC_STATIC, K::Static, QT_TRANSLATE_NOOP("Dialogs", "Start addr"), 14, 7, 49, 8, true},
    {IDC_END_ADDR, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "End addr"), 14, 28, 49, 10},
    {IDC_LENGTH, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "Length"), 14, 49, 49, 10},
    {IDC_EDIT_START, K::NumEdit, "", 70, 7, 40, 14},
    {IDC_EDIT_END, K::NumEdit, "", 70, 28, 40, 14},
    {IDC_EDIT_LENGTH, K::NumEdit, "", 70, 49, 40, 14},
    {IDC_UPLOAD, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Upload"), 7, 94, 50, 14},
    {IDC_FILE_LENGTH, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "File length"), 14, 70, 49, 10},
    // Below the buttons, so that every other control keeps its place; the dialog grows by 14.
    {IDC_VERIFY, K::CheckBox, QT_TRANSLATE_NOOP("Dialogs", "Verify"), 7, 113, 50, 10, true},
};

// The write bar's edits are plain edits, not number edits.
const SControlTemplate s_driveWrite[] = {
    {IDC_EDIT_ADDRESS, K::Edit, "", 7, 1, 40, 14},
    {IDC_EDIT_DATA, K::Edit, "", 54, 1, 40, 14},
    {IDC_WRITE, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Write"), 101, 1, 50, 14},
    {IDC_16BITS, K::CheckBox, QT_TRANSLATE_NOOP("Dialogs", "16 bits"), 158, 4, 35, 8},
};

// The label says what the edit takes; the line under the edit tells why an address was refused.
const SControlTemplate s_goto[] = {
    {IDC_STATIC, K::Static, QT_TRANSLATE_NOOP("Dialogs", "Address (hex 0x\u2026, or decimal)"), 7, 7, 172, 8},
    {IDC_EDIT_ADDRESS, K::NumEdit, "", 7, 17, 80, 14},
    {IDC_GOTO_ERROR, K::Static, "", 7, 35, 172, 8},
    {IDC_GOTO, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Goto"), 7, 50, 50, 14},
    {IDCANCEL, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), 129, 50, 50, 14},
};

const SDialogTemplate s_templates[] = {
    {IDD_ABOUTBOX, QT_TRANSLATE_NOOP("Dialogs", "About Palomir"), 235, 55, s_about},
    {IDD_DRIVE_DOWNLOAD, QT_TRANSLATE_NOOP("Dialogs", "Drive download"), 186, 118, s_download},
    {IDD_USB_FIRMWARE, QT_TRANSLATE_NOOP("Dialogs", "Usb firmware"), 186, 111, s_firmware},
    {IDD_DRIVE_UPLOAD, QT_TRANSLATE_NOOP("Dialogs", "Drive upload"), 186, 129, s_upload},
    {IDD_DRIVE_WRITE, nullptr, 200, 17, s_driveWrite},
    {IDD_DRIVE_GOTO, QT_TRANSLATE_NOOP("Dialogs", "Drive goto"), 186, 71, s_goto},
};

const SDialogTemplate s_empty{0, nullptr, 0, 0, {}};

} // namespace

const SDialogTemplate* FindDialogTemplate(int nId)
{
    for (const SDialogTemplate& tmpl : s_templates) {
        if (tmpl.nId == nId)
            return &tmpl;
    }
    return nullptr;
}

const SDialogTemplate& DialogTemplate(int nId)
{
    const SDialogTemplate* pTmpl = FindDialogTemplate(nId);
    return pTmpl != nullptr ? *pTmpl : s_empty;
}
