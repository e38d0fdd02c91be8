#pragma once
// One line of a write script ("address value"), already without its line end, checked and
// turned into the write the adapter receives.

#include "drive/DriveWrite.h"

#include <QByteArray>
#include <QString>

using SScriptWrite = SDriveWrite;

// Upper-cases a to z only; every other byte stays as it is.
QString UpperCaseScriptLine(const QByteArray& line);

// What follows the address part of a line.
enum class EScriptSeparator
{
    Blank,  // one blank; the data part is the rest of the line
    None,   // the line ends there: there is no data part
    Other,  // any other character: the address is not cleanly delimited
};

// The address part: the longest run of "X0123456789ABCDEF" from the start. The data part:
// everything after the blank that follows it; empty unless that separator is a blank.
EScriptSeparator SplitScriptLine(const QString& strUpper, QString& strAddress, QString& strData);

// STATUS_OK and the write, or STATUS_INVALID_ADDRESS (157) / STATUS_INVALID_DATA (158).
// A line never writes what it does not say: an address alone, an address run into other
// characters, and a 16-bit write whose second byte leaves the window are all refused.
// A given refusal gets the reason.
EStatusCode ParseScriptLine(const QByteArray& line, SScriptWrite& write, SRefusal* pRefusal = nullptr);
