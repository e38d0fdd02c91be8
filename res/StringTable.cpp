#include "res/StringTable.h"

namespace {

const SStringResource s_strings[] = {
    {130, "Palomir"},
    {132, "\nROM \nROM \n"},
    {133, "\nRAM internal \nRAM internal\n"},
    {134, "\nRAM external \nRAM external\n"},
    // Status codes: the leading blank is the text's margin in the error pane.
    {150, " Usb error"},
    {151, " File error"},
    {152, " Invalid start address"},
    {153, " Invalid end address"},
    {154, " Invalid length"},
    {155, " Firmware file too long"},
    {156, " Binary file too long"},
    {157, " Invalid address"},
    {158, " Invalid data"},
    {159, " Verify failed"},
    // The firmware dialog's question before a flash, and the command line's word on an empty file.
    {170, "Replace the adapter's firmware with %1 (%2 bytes)?"},
    {171, "%1: the file is empty"},
    {200, "Open file"},
    {201, "Save file"},
    {202, "Binary files (*.bin)"},
    {203, "Open"},
    {204, "All Files (*)"},
    {205, "New"},
    {206, "&New"},
    {207, "Connected"},
    {208, "Disconnected"},
    {210, "Goto"},
    {211, "Refresh"},
    {212, "Auto refresh"},
    {213, "Copy"},
    {214, "Download selection\u2026"},
    {215, "Values at caret"},
    {216, "Address "},
    {217, "Verify failed at 0x%1: drive 0x%2, file 0x%3; %4"},
    {218, "1 byte differs"},
    {219, "%1 bytes differ"},
    {220, " [simulated adapter]"},
    {221, "Text files (*.txt)"},
    {222, "Standard"},
    {223, "Drive write"},
    {240, "note: %1 and %2 hold %3 after every access; the file's %4 and %5 cannot stay there"},
    {241, "note: %1 holds %2 after every access; the file's %3 cannot stay there"},
    {242, "note: the range holds %1 of the file's %2 bytes"},
    {243, "note: a script may have at most %1 MiB (%2 bytes); this one has more and was not run"},
    {244, "line %1: %2; the script wrote nothing"},
    // Command prompts (message pane), "prompt\ntool tip".
    {32773, "Download memory from the drive to a file"},
    {32774, "Upload a file to the drive's memory"},
    {32775, "Write a file to the USB controller; including various controls"},
    {32784, "File used to write to multiple address locations "},
    {32786, "Try to reconnect to the USB controller"},
    {32791, "Show or hide the numbers at the caret of the active window\nValues at Caret"},
    {57344, "Morvel"},
    {57345, "Ready"},
    {57600, "Create a new document\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57602, "Close the active document\nClose"},
    {57606, "Change the printer and printing options\nPrint Setup"},
    {57616, "Open this document"},
    {57648, "Open another window for the active document\nNew Window"},
    {57649, "Arrange icons at the bottom of the window\nArrange Icons"},
    {57650, "Arrange windows so they overlap\nCascade Windows"},
    {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57664, "Display program information, version number and copyright\nAbout"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {59142, "01234567890123456789"},
    {59143, "0123456789012345678901234567890123456789"},
    {59144, "01234567890123"},
    {59392, "Show or hide the toolbar\nToggle ToolBar"},
    {59393, "Show or hide the status bar\nToggle StatusBar"},
};

} // namespace

std::span<const SStringResource> StringTable()
{
    return s_strings;
}
