/*
 * Holds two menu bars as constant tables and hands one out by resource id. A bar is an array of
 * popups; each popup pairs a title with an array of items, and each item pairs a text with a
 * command id. The item arrays come first because the popup arrays refer to them by name. Texts are
 * only marked for translation here: QT_TRANSLATE_NOOP leaves the source text in the table, so the
 * code that shows a menu has to look it up in the context "Menus".
 */
#include "res/Menus.h"

#include <QtGlobal>

namespace {

// Has no text, so code walking the items must test the id before it uses the text pointer.
constexpr SMenuItem kSeparator{nullptr, ID_SEPARATOR};

const SMenuItem s_mainFile[] = {
    {QT_TRANSLATE_NOOP("Menus", "&New\u2026\tCtrl+N"), ID_FILE_NEW},
    {QT_TRANSLATE_NOOP("Menus", "&Open...\tCtrl+O"), ID_FILE_OPEN},
    {QT_TRANSLATE_NOOP("Menus", "Open &Dump\u2026"), ID_FILE_OPEN_DUMP},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "Open &Labels\u2026"), ID_FILE_OPEN_LABELS},
    {QT_TRANSLATE_NOOP("Menus", "Sa&ve Labels\u2026"), ID_FILE_SAVE_LABELS},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "P&rint Setup..."), ID_FILE_PRINT_SETUP},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "Recent &File"), ID_FILE_MRU_FILE1},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "&Close"), ID_FILE_CLOSE},
    {QT_TRANSLATE_NOOP("Menus", "E&xit"), ID_APP_EXIT},
};
// These rows appear with the same texts and ids in s_viewView, so both bars send the same commands
// and share one translation. Change a text in both places.
const SMenuItem s_mainView[] = {
    {QT_TRANSLATE_NOOP("Menus", "&Toolbar"), ID_VIEW_TOOLBAR},
    {QT_TRANSLATE_NOOP("Menus", "&Status Bar"), ID_VIEW_STATUS_BAR},
    {QT_TRANSLATE_NOOP("Menus", "&Log"), ID_VIEW_LOG},
    {QT_TRANSLATE_NOOP("Menus", "La&bels"), ID_VIEW_LABELS},
    {QT_TRANSLATE_NOOP("Menus", "S&napshots"), ID_VIEW_SNAPSHOTS},
};
const SMenuItem s_mainHelp[] = {
    {QT_TRANSLATE_NOOP("Menus", "&About Morvel..."), ID_APP_ABOUT},
};
const SMenuPopup s_mainMenu[] = {
    {QT_TRANSLATE_NOOP("Menus", "&File"), s_mainFile},
    {QT_TRANSLATE_NOOP("Menus", "&View"), s_mainView},
    {QT_TRANSLATE_NOOP("Menus", "&Help"), s_mainHelp},
};

// A shorter form of s_mainFile: its rows repeat texts and ids from there.
const SMenuItem s_viewFile[] = {
    {QT_TRANSLATE_NOOP("Menus", "&New\u2026\tCtrl+N"), ID_FILE_NEW},
    {QT_TRANSLATE_NOOP("Menus", "Open &Dump\u2026"), ID_FILE_OPEN_DUMP},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "Open &Labels\u2026"), ID_FILE_OPEN_LABELS},
    {QT_TRANSLATE_NOOP("Menus", "Sa&ve Labels\u2026"), ID_FILE_SAVE_LABELS},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "E&xit"), ID_APP_EXIT},
};
// An id's prefix does not tell its popup: the Find rows sit here with ID_EDIT_ ids. Watch here is
// ID_DRIVE_WATCH, a different command from the ID_VIEW_WATCH row of the View popup.
const SMenuItem s_viewDrive[] = {
    {QT_TRANSLATE_NOOP("Menus", "&Download\u2026\tCtrl+D"), ID_DRIVE_DOWNLOAD},
    {QT_TRANSLATE_NOOP("Menus", "&Upload\u2026\tCtrl+U"), ID_DRIVE_UPLOAD},
    {QT_TRANSLATE_NOOP("Menus", "Write &script\u2026\tCtrl+R"), ID_DRIVE_WRITE_SCRIPT},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "&Goto\u2026\tCtrl+G"), ID_DRIVE_GOTO},
    {QT_TRANSLATE_NOOP("Menus", "&Label\u2026\tCtrl+B"), ID_DRIVE_LABEL},
    {QT_TRANSLATE_NOOP("Menus", "&Watch\tCtrl+Shift+W"), ID_DRIVE_WATCH},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "&Find\u2026\tCtrl+F"), ID_EDIT_FIND},
    {QT_TRANSLATE_NOOP("Menus", "Find &Next\tF3"), ID_EDIT_FIND_NEXT},
    {QT_TRANSLATE_NOOP("Menus", "Find Pre&vious\tShift+F3"), ID_EDIT_FIND_PREVIOUS},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "&Take Snapshot\tCtrl+Shift+T"), ID_DRIVE_TAKE_SNAPSHOT},
    {QT_TRANSLATE_NOOP("Menus", "Compare &with\u2026"), ID_DRIVE_COMPARE},
    {QT_TRANSLATE_NOOP("Menus", "Next Diff&erence\tF7"), ID_DRIVE_NEXT_DIFFERENCE},
    {QT_TRANSLATE_NOOP("Menus", "Previous Differen&ce\tShift+F7"), ID_DRIVE_PREVIOUS_DIFFERENCE},
    {QT_TRANSLATE_NOOP("Menus", "S&top Comparing"), ID_DRIVE_STOP_COMPARE},
};
const SMenuItem s_viewUsb[] = {
    {QT_TRANSLATE_NOOP("Menus", "&Firmware\u2026"), ID_USB_FIRMWARE},
    {QT_TRANSLATE_NOOP("Menus", "&Reconnect"), ID_USB_RECONNECT},
};
const SMenuItem s_viewView[] = {
    {QT_TRANSLATE_NOOP("Menus", "&Toolbar"), ID_VIEW_TOOLBAR},
    {QT_TRANSLATE_NOOP("Menus", "&Status Bar"), ID_VIEW_STATUS_BAR},
    {QT_TRANSLATE_NOOP("Menus", "Drive &Write"), ID_VIEW_DRIVE_WRITE},
    {QT_TRANSLATE_NOOP("Menus", "&Values at Caret"), ID_VIEW_CARET_VALUES},
    {QT_TRANSLATE_NOOP("Menus", "&Log"), ID_VIEW_LOG},
    {QT_TRANSLATE_NOOP("Menus", "La&bels"), ID_VIEW_LABELS},
    {QT_TRANSLATE_NOOP("Menus", "R&esults"), ID_VIEW_RESULTS},
    {QT_TRANSLATE_NOOP("Menus", "S&canner"), ID_VIEW_SCANNER},
    {QT_TRANSLATE_NOOP("Menus", "Wa&tch"), ID_VIEW_WATCH},
    {QT_TRANSLATE_NOOP("Menus", "S&napshots"), ID_VIEW_SNAPSHOTS},
    {QT_TRANSLATE_NOOP("Menus", "D&ifferences"), ID_VIEW_DIFFERENCES},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "&Refresh\tF5"), ID_VIEW_REFRESH},
};
const SMenuItem s_viewWindow[] = {
    {QT_TRANSLATE_NOOP("Menus", "&New Window"), ID_WINDOW_NEW},
    {QT_TRANSLATE_NOOP("Menus", "&Cascade"), ID_WINDOW_CASCADE},
    {QT_TRANSLATE_NOOP("Menus", "&Tile"), ID_WINDOW_TILE_HORZ},
    {QT_TRANSLATE_NOOP("Menus", "&Arrange Icons"), ID_WINDOW_ARRANGE},
    kSeparator,
    {QT_TRANSLATE_NOOP("Menus", "&Pause all refresh\tF9"), ID_WINDOW_PAUSE_REFRESH},
};
const SMenuItem s_viewHelp[] = {
    {QT_TRANSLATE_NOOP("Menus", "&About Palomir..."), ID_APP_ABOUT},
};
const SMenuPopup s_viewMenu[] = {
    {QT_TRANSLATE_NOOP("Menus", "&File"), s_viewFile},
    {QT_TRANSLATE_NOOP("Menus", "&Drive"), s_viewDrive},
    {QT_TRANSLATE_NOOP("Menus", "&Usb"), s_viewUsb},
    {QT_TRANSLATE_NOOP("Menus", "&View"), s_viewView},
    {QT_TRANSLATE_NOOP("Menus", "&Window"), s_viewWindow},
    {QT_TRANSLATE_NOOP("Menus", "&Help"), s_viewHelp},
};

} // namespace

// The span points into the static tables, so it stays valid for the whole run and the caller frees
// nothing. Its length comes from the array: 3 popups for IDR_MAINFRAME, 6 for IDR_VIEW_MENU. A
// popup added to a table needs no change here, but a new bar needs its own case.
std::span<const SMenuPopup> MenuResource(int nId)
{
    switch (nId) {
    case IDR_MAINFRAME:
        return s_mainMenu;
    case IDR_VIEW_MENU:
        return s_viewMenu;
    // An unknown id gives an empty span, so a loop over it does nothing.
    default:
        return {};
    }
}
