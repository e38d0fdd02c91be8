#pragma once

#include <cstdint>
#include <span>

// The texts are the translation sources of the context "StringTable"; the lookup translates.
struct SStringResource
{
    std::uint32_t nId;
    const char* pszText;
};

std::span<const SStringResource> StringTable();

// Texts that code looks up by name (status codes have their own enum).
enum EStringId : std::uint32_t
{
    IDS_APP_TITLE = 130,         // the main window's caption, as the frame's resource id
    IDS_FIRMWARE_REPLACE = 170,  // %1 the file, %2 its size in bytes
    IDS_FIRMWARE_EMPTY = 171,    // %1 the file
    // File dialogs: captions and filters.
    IDS_OPEN_FILE = 200,
    IDS_SAVE_FILE = 201,
    IDS_BINARY_FILTER = 202,
    IDS_OPEN = 203,
    IDS_ALL_FILES_FILTER = 204,
    // The new-document type chooser.
    IDS_NEW_TYPE_TITLE = 205,
    IDS_NEW_TYPE_LABEL = 206,
    // The status bar's connection lamp.
    IDS_CONNECTED = 207,
    IDS_DISCONNECTED = 208,
    // A hex view's context menu.
    IDS_VIEW_GOTO = 210,
    IDS_VIEW_REFRESH = 211,
    IDS_VIEW_AUTO_REFRESH = 212,
    IDS_VIEW_COPY = 213,
    IDS_VIEW_DOWNLOAD_SELECTION = 214,
    // The caret values window: its caption and its first line.
    IDS_CARET_VALUES_TITLE = 215,
    IDS_CARET_ADDRESS = 216,     // followed by the address
    // Where an upload's verify found the first difference, and how many there are.
    IDS_VERIFY_FAILED_AT = 217,  // %1 address, %2 drive byte, %3 file byte, %4 the count
    IDS_ONE_BYTE_DIFFERS = 218,
    IDS_BYTES_DIFFER = 219,      // %1 the count
    // The main frame: its caption's mark on the simulator, the script file filter, the tool
    // bar's and the write bar's titles.
    IDS_SIMULATED_SUFFIX = 220,
    IDS_TEXT_FILTER = 221,
    IDS_TOOLBAR_TITLE = 222,
    IDS_DRIVE_WRITE_TITLE = 223,
    // Notes on a result: bytes of a file the access preamble overwrites, a file longer than
    // its upload's range, a script too large to read, a script line refused.
    IDS_NOTE_PREAMBLE_TWO = 240,      // %1 %2 the addresses, %3 the value, %4 %5 the file's bytes
    IDS_NOTE_PREAMBLE_ONE = 241,      // %1 the address, %2 the value, %3 the file's byte
    IDS_NOTE_RANGE_HOLDS = 242,       // %1 the range's byte count, %2 the file's
    IDS_NOTE_SCRIPT_TOO_LARGE = 243,  // %1 the limit in MiB, %2 in bytes
    IDS_SCRIPT_LINE_REFUSED = 244,    // %1 the line, %2 the status text
    IDS_VERIFY_FIRST_DIFFERENCE = 245,  // %1 the address, %2 the drive byte, %3 the file byte, %4 the count
    // A hex view's auto refresh periods: the submenu, seconds and milliseconds (%1 the number).
    IDS_VIEW_REFRESH_EVERY = 270,
    IDS_PERIOD_SECONDS = 271,
    IDS_PERIOD_MILLISECONDS = 272,
    // The drive write bar's placeholders and tool tips.
    IDS_WRITE_ADDRESS_HINT = 273,
    IDS_WRITE_VALUE_HINT = 274,
    IDS_WRITE_ADDRESS_TIP = 275,
    IDS_WRITE_VALUE_TIP = 276,
    IDS_WRITE_16BITS_TIP = 277,
    IDS_WRITE_BUTTON_TIP = 278,
    // Labels: the view's context menu item, the pane's title and filter hint, the labels file's
    // filter, the question on quit with unsaved labels.
    IDS_VIEW_LABEL = 32824,
    IDS_LABELS_TITLE = 32825,
    IDS_LABELS_FILTER_HINT = 32826,
    IDS_LABELS_FILE_FILTER = 32827,
    IDS_LABELS_UNSAVED = 32828,
    AFX_IDS_IDLEMESSAGE = 57345, // the status bar's "Ready"
};
