/*
 * Keeps the tool bar's command order as constant data and hands it out as a non-owning span.
 */
#include "res/ToolBar.h"

namespace {

const int s_buttons[] = {
    ID_FILE_NEW,
    ID_SEPARATOR,
    ID_DRIVE_DOWNLOAD,
    ID_DRIVE_UPLOAD,
    ID_DRIVE_WRITE_SCRIPT,
    ID_SEPARATOR,
    ID_USB_FIRMWARE,
    ID_USB_RECONNECT,
    ID_SEPARATOR,
    ID_APP_ABOUT,
};

} // namespace

std::span<const int> ToolBarButtons()
{
    return s_buttons;
}
