#include "res/Menus.h"

namespace {

constexpr SMenuItem kSeparator{nullptr, ID_SEPARATOR};

// "Ctrl+N" and "Ctrl+O" are label text only: no accelerator table is loaded.
const SMenuItem s_mainFile[] = {
    {"&New\tCtrl+N", ID_FILE_NEW},
    {"&Open...\tCtrl+O", ID_FILE_OPEN},
    kSeparator,
    {"P&rint Setup...", ID_FILE_PRINT_SETUP},
    kSeparator,
    {"Recent File", ID_FILE_MRU_FILE1},
    kSeparator,
    {"&Close", ID_FILE_CLOSE},
    {"E&xit", ID_APP_EXIT},
};
const SMenuItem s_mainView[] = {
    {"&Toolbar", ID_VIEW_TOOLBAR},
    {"&Status Bar", ID_VIEW_STATUS_BAR},
};
const SMenuItem s_mainHelp[] = {
    {"&About Morvel...", ID_APP_ABOUT},
};
const SMenuPopup s_mainMenu[] = {
    {"&File", s_mainFile},
    {"&View", s_mainView},
    {"&Help", s_mainHelp},
};

const SMenuItem s_viewFile[] = {
    {"&New\tCtrl+N", ID_FILE_NEW},
    kSeparator,
    {"E&xit", ID_APP_EXIT},
};
const SMenuItem s_viewDrive[] = {
    {"Download", ID_DRIVE_DOWNLOAD},
    {"Upload", ID_DRIVE_UPLOAD},
    {"Write script", ID_DRIVE_WRITE_SCRIPT},
};
const SMenuItem s_viewUsb[] = {
    {"Firmware", ID_USB_FIRMWARE},
    {"Reconnect", ID_USB_RECONNECT},
};
const SMenuItem s_viewView[] = {
    {"&Toolbar", ID_VIEW_TOOLBAR},
    {"&Status Bar", ID_VIEW_STATUS_BAR},
    {"Drive Write", ID_VIEW_DRIVE_WRITE},
    {"&Values at Caret", ID_VIEW_CARET_VALUES},
};
const SMenuItem s_viewWindow[] = {
    {"&New Window", ID_WINDOW_NEW},
    {"&Cascade", ID_WINDOW_CASCADE},
    {"&Tile", ID_WINDOW_TILE_HORZ},
    {"&Arrange Icons", ID_WINDOW_ARRANGE},
};
const SMenuItem s_viewHelp[] = {
    {"&About Palomir...", ID_APP_ABOUT},
};
const SMenuPopup s_viewMenu[] = {
    {"&File", s_viewFile},
    {"&Drive", s_viewDrive},
    {"&Usb", s_viewUsb},
    {"&View", s_viewView},
    {"&Window", s_viewWindow},
    {"&Help", s_viewHelp},
};

} // namespace

std::span<const SMenuPopup> MenuResource(int nId)
{
    switch (nId) {
    case IDR_MAINFRAME:
        return s_mainMenu;
    case IDR_VIEW_MENU:
        return s_viewMenu;
    default:
        return {};
    }
}
