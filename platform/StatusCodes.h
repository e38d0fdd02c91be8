#pragma once
// Status codes: what the error pane, the goto dialog and the command line report.

#include <QString>

enum EStatusCode : unsigned
{
    STATUS_OK = 0,
    STATUS_USB_ERROR = 150,
    STATUS_FILE_ERROR = 151,
    STATUS_INVALID_START = 152,
    STATUS_INVALID_END = 153,
    STATUS_INVALID_LENGTH = 154,
    STATUS_FIRMWARE_TOO_LONG = 155,
    STATUS_BINARY_TOO_LONG = 156,
    STATUS_INVALID_ADDRESS = 157,
    STATUS_INVALID_DATA = 158,
    STATUS_VERIFY_FAILED = 159,  // the range read back differs from what it should hold
};

// The code's text, with the leading blank that is its margin in the error pane; empty for
// STATUS_OK and for a number that is no status code.
QString StatusText(EStatusCode nStatus);

// The status's text without its margin, then the reason when there is one: "Invalid length:
// Length 0x50000 runs past the window's end at 0x9FFFF". The log and the command line.
QString StatusLine(EStatusCode nStatus, const QString& strReason);
