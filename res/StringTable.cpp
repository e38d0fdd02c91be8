/*
 * Holds the program's fixed texts as one constant array of id and text pairs and hands it out as a
 * span. QT_TRANSLATE_NOOP leaves the literal as it is and only marks it for Qt's lupdate, so the
 * array holds source texts and a translation has to be asked for with the same context,
 * "StringTable". Some ids are those of EStringId and some are the command ids of the menus, whose
 * rows hold the prompt for that command. Since the data is constant and has static storage, it can
 * be read from several threads without a lock.
 */
#include "res/StringTable.h"

#include <QtGlobal>

namespace {

// Rows stand in ascending id order and each id occurs once; keep both when adding one. Changing a
// literal changes its translation key, so existing translations of it no longer match. Numbered
// places may be reordered by a translation, but their meaning is fixed by the comments at
// EStringId. Where 0x stands in the text, the argument must be bare hex digits: in row 217, "8000"
// for %1 gives "Verify failed at 0x8000". In a command row the part after the line break is the
// tool tip, and some rows have none. The pane width rows skip the macro because their length
// matters: 20, 40 and 14 characters.
const SStringResource s_strings[] = {
    {130, QT_TRANSLATE_NOOP("StringTable", "Palomir")},
    {132, QT_TRANSLATE_NOOP("StringTable", "\nROM \nROM \n")},
    {133, QT_TRANSLATE_NOOP("StringTable", "\nRAM internal \nRAM internal\n")},
    {134, QT_TRANSLATE_NOOP("StringTable", "\nRAM external \nRAM external\n")},
    // The firmware dialog's question before a flash, and the command line's word on an empty file.
    {170, QT_TRANSLATE_NOOP("StringTable", "Replace the adapter's firmware with %1 (%2 bytes)?")},
    {171, QT_TRANSLATE_NOOP("StringTable", "%1: the file is empty")},
    {200, QT_TRANSLATE_NOOP("StringTable", "Open file")},
    {201, QT_TRANSLATE_NOOP("StringTable", "Save file")},
    {202, QT_TRANSLATE_NOOP("StringTable", "Binary files (*.bin)")},
    {203, QT_TRANSLATE_NOOP("StringTable", "Open")},
    {204, QT_TRANSLATE_NOOP("StringTable", "All Files (*)")},
    {205, QT_TRANSLATE_NOOP("StringTable", "New")},
    {206, QT_TRANSLATE_NOOP("StringTable", "&New")},
    {207, QT_TRANSLATE_NOOP("StringTable", "Connected")},
    {208, QT_TRANSLATE_NOOP("StringTable", "Disconnected")},
    {210, QT_TRANSLATE_NOOP("StringTable", "&Goto\u2026")},
    {211, QT_TRANSLATE_NOOP("StringTable", "&Refresh")},
    {212, QT_TRANSLATE_NOOP("StringTable", "&Auto refresh")},
    {213, QT_TRANSLATE_NOOP("StringTable", "&Copy")},
    {214, QT_TRANSLATE_NOOP("StringTable", "Download &selection\u2026")},
    {215, QT_TRANSLATE_NOOP("StringTable", "Values at caret")},
    {216, QT_TRANSLATE_NOOP("StringTable", "Address ")},
    {217, QT_TRANSLATE_NOOP("StringTable", "Verify failed at 0x%1: drive 0x%2, file 0x%3; %4")},
    {218, QT_TRANSLATE_NOOP("StringTable", "1 byte differs")},
    {219, QT_TRANSLATE_NOOP("StringTable", "%1 bytes differ")},
    {220, QT_TRANSLATE_NOOP("StringTable", " [simulated adapter]")},
    {221, QT_TRANSLATE_NOOP("StringTable", "Text files (*.txt)")},
    {222, QT_TRANSLATE_NOOP("StringTable", "Standard")},
    {223, QT_TRANSLATE_NOOP("StringTable", "Drive write")},
    {240, QT_TRANSLATE_NOOP("StringTable", "note: %1 and %2 hold %3 after every access; the file's %4 and %5 cannot stay there")},
    {241, QT_TRANSLATE_NOOP("StringTable", "note: %1 holds %2 after every access; the file's %3 cannot stay there")},
    {242, QT_TRANSLATE_NOOP("StringTable", "note: the range holds %1 of the file's %2 bytes")},
    {243, QT_TRANSLATE_NOOP("StringTable", "note: a script may have at most %1 MiB (%2 bytes); this one has more and was not run")},
    {244, QT_TRANSLATE_NOOP("StringTable", "line %1: %2; the script wrote nothing")},
    // A hex view's auto refresh periods; the drive write bar's hints.
    {270, QT_TRANSLATE_NOOP("StringTable", "Auto refresh &every")},
    {271, QT_TRANSLATE_NOOP("StringTable", "%1 s")},
    {272, QT_TRANSLATE_NOOP("StringTable", "%1 ms")},
    {273, QT_TRANSLATE_NOOP("StringTable", "Address")},
    {274, QT_TRANSLATE_NOOP("StringTable", "Value")},
    {275, QT_TRANSLATE_NOOP("StringTable", "Drive RAM address: 0x8000\u20130xFFFF or 0x400000\u20130x43FFFF, decimal or 0x hex")},
    {276, QT_TRANSLATE_NOOP("StringTable", "Value to write, decimal or 0x hex; Return writes it")},
    {277, QT_TRANSLATE_NOOP("StringTable", "Write the value as 16 bits, high byte first: its high byte lands at the address, its low byte at the address + 1")},
    {278, QT_TRANSLATE_NOOP("StringTable", "Write the value to the address now (Return in either box does the same)")},
    // Command prompts (message pane), "prompt\ntool tip".
    {32773, QT_TRANSLATE_NOOP("StringTable", "Download memory from the drive to a file")},
    {32774, QT_TRANSLATE_NOOP("StringTable", "Upload a file to the drive's memory")},
    {32775, QT_TRANSLATE_NOOP("StringTable", "Write a file to the USB controller; including various controls")},
    {32784, QT_TRANSLATE_NOOP("StringTable", "File used to write to multiple address locations ")},
    {32786, QT_TRANSLATE_NOOP("StringTable", "Try to reconnect to the USB controller")},
    {32791, QT_TRANSLATE_NOOP("StringTable", "Show or hide the numbers at the caret of the active window\nValues at Caret")},
    {32800, QT_TRANSLATE_NOOP("StringTable", "Move the active window's caret to an address\nGoto")},
    {32801, QT_TRANSLATE_NOOP("StringTable", "Read the active window's bytes from the drive again\nRefresh")},
    {32802, QT_TRANSLATE_NOOP("StringTable", "Hold or resume the auto refresh of every window\nPause all refresh")},
    {32810, QT_TRANSLATE_NOOP("StringTable", "Search the active window's region of the drive\nFind")},
    {32811, QT_TRANSLATE_NOOP("StringTable", "Find the next match after the caret\nFind Next")},
    {32812, QT_TRANSLATE_NOOP("StringTable", "Find the match before the caret\nFind Previous")},
    {32813, QT_TRANSLATE_NOOP("StringTable", "Show or hide the list of matches that Find all found\nResults")},
    {57344, QT_TRANSLATE_NOOP("StringTable", "Morvel")},
    {57345, QT_TRANSLATE_NOOP("StringTable", "Ready")},
    {57600, QT_TRANSLATE_NOOP("StringTable", "Create a new document\nNew")},
    {57601, QT_TRANSLATE_NOOP("StringTable", "Open an existing document\nOpen")},
    {57602, QT_TRANSLATE_NOOP("StringTable", "Close the active document\nClose")},
    {57606, QT_TRANSLATE_NOOP("StringTable", "Change the printer and printing options\nPrint Setup")},
    {57616, QT_TRANSLATE_NOOP("StringTable", "Open this document")},
    {57648, QT_TRANSLATE_NOOP("StringTable", "Open another window for the active document\nNew Window")},
    {57649, QT_TRANSLATE_NOOP("StringTable", "Arrange icons at the bottom of the window\nArrange Icons")},
    {57650, QT_TRANSLATE_NOOP("StringTable", "Arrange windows so they overlap\nCascade Windows")},
    {57651, QT_TRANSLATE_NOOP("StringTable", "Arrange windows as non-overlapping tiles\nTile Windows")},
    {57664, QT_TRANSLATE_NOOP("StringTable", "Display program information, version number and copyright\nAbout")},
    {57665, QT_TRANSLATE_NOOP("StringTable", "Quit the application; prompts to save documents\nExit")},
    // The status bar panes' widths: sizes, not texts.
    {59142, "01234567890123456789"},
    {59143, "0123456789012345678901234567890123456789"},
    {59144, "01234567890123"},
    {59392, QT_TRANSLATE_NOOP("StringTable", "Show or hide the toolbar\nToggle ToolBar")},
    {59393, QT_TRANSLATE_NOOP("StringTable", "Show or hide the status bar\nToggle StatusBar")},
};

} // namespace

// The span refers to the array itself and copies nothing. It stays valid for the whole run of the
// program, and so do the text pointers in it, so a caller may keep either without owning or
// freeing them. The ids have gaps, so a position in the span is not an id: row 0 is id 130 and row
// 1 is id 132. A lookup has to compare nId.
std::span<const SStringResource> StringTable()
{
    // The span takes its length from the array's type, so a new row is included without a count to
    // update here.
    return s_strings;
}
