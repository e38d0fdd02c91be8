/*
 * Keeps the dialog templates as constant tables and finds one by a linear search over their ids,
 * with an empty template as the fallback.
 */
#include "res/DialogTemplates.h"

#include "res/Icons.h"

#include <QtGlobal>

namespace {

using K = EControlKind;

// Builds the number digit by digit: "130" gives 1, 13, 130. Digits only, as no other character is
// checked.
constexpr int ParseId(const char* psz)
{
    int n = 0;
    for (; *psz; ++psz)
        n = n * 10 + (*psz - '0');
    return n;
}
// The icon id exists as a number and as text; changing just one stops the build here.
static_assert(ParseId(IDI_APP_TEXT) == IDI_APP);

// The write bar's edits are plain edits, not number edits.
const SControlTemplate s_driveWrite[] = {
    {IDC_EDIT_ADDRESS, K::Edit, "", 7, 1, 40, 14},
    {IDC_EDIT_DATA, K::Edit, "", 54, 1, 40, 14},
    {IDC_WRITE, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Write"), 101, 1, 50, 14},
    {IDC_16BITS, K::CheckBox, QT_TRANSLATE_NOOP("Dialogs", "16 bits"), 158, 4, 35, 8},
};

const SDialogTemplate s_templates[] = {
    {IDD_DRIVE_WRITE, nullptr, 200, 17, s_driveWrite},
};

// Static, so the reference DialogTemplate returns outlives the call.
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
