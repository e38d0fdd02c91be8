#pragma once
// The menu resources: 130, the frame's own menu, and 132, the view windows' menu. The texts
// are the translation sources of the context "Menus".

#include <span>

enum : int
{
    IDR_MAINFRAME = 130,
    IDR_VIEW_MENU = 132,
};

// Command ids of the menus and the tool bar.
enum : int
{
    ID_DRIVE_DOWNLOAD = 32773,
    ID_DRIVE_UPLOAD = 32774,
    ID_USB_FIRMWARE = 32775,
    ID_VIEW_DRIVE_WRITE = 32776,
    ID_DRIVE_WRITE_SCRIPT = 32784,
    ID_USB_RECONNECT = 32786,
    ID_VIEW_CARET_VALUES = 32791,
    ID_VIEW_LOG = 32792,
    ID_DRIVE_GOTO = 32800,
    ID_VIEW_REFRESH = 32801,
    ID_WINDOW_PAUSE_REFRESH = 32802,
    // Labels: name the caret or the selection, the pane, the labels file.
    ID_DRIVE_LABEL = 32820,
    ID_VIEW_LABELS = 32821,
    ID_FILE_OPEN_LABELS = 32822,
    ID_FILE_SAVE_LABELS = 32823,
    ID_EDIT_FIND = 32810,
    ID_EDIT_FIND_NEXT = 32811,
    ID_EDIT_FIND_PREVIOUS = 32812,
    ID_VIEW_RESULTS = 32813,
    ID_VIEW_SCANNER = 32840,
    // Snapshots and compare: take, open a dump, compare a window, move between differences.
    ID_DRIVE_TAKE_SNAPSHOT = 32850,
    ID_DRIVE_COMPARE = 32851,
    ID_DRIVE_STOP_COMPARE = 32852,
    ID_DRIVE_NEXT_DIFFERENCE = 32853,
    ID_DRIVE_PREVIOUS_DIFFERENCE = 32854,
    ID_FILE_OPEN_DUMP = 32855,
    ID_VIEW_SNAPSHOTS = 32856,
    ID_VIEW_DIFFERENCES = 32857,
    // The watch list: its pane, and the caret or selection added to it.
    ID_VIEW_WATCH = 32860,
    ID_DRIVE_WATCH = 32861,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_MRU_FILE1 = 57616,  // and the three ids after it
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

constexpr int ID_SEPARATOR = 0;

struct SMenuItem
{
    // null for a separator; a tab and a key after it ("&New\tCtrl+N") make that key the
    // item's shortcut
    const char* pszText;
    int nCommand;         // ID_SEPARATOR for a separator
};

struct SMenuPopup
{
    const char* pszText;
    std::span<const SMenuItem> items;
};

// The popups of a menu resource, left to right; empty for an unknown id.
std::span<const SMenuPopup> MenuResource(int nId);
