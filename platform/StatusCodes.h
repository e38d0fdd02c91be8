#pragma once
// Status codes: string-table ids of the texts the error pane shows.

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
