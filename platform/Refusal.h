#pragma once
// A refused request: its status code, the field at fault and the full reason ("Start must lie
// in 0x8000–0xFFFF or 0x400000–0x43FFFF"). The error pane shows the status's text; the
// dialog beside the field, the log and the command line show the reason too.

#include "platform/StatusCodes.h"

#include <QString>

enum class ERefusalField
{
    None,     // no field: a USB failure, a worker's file
    Start,
    End,
    Length,
    File,     // the file chosen, or its length deciding the end
    Address,  // the write bar's address
    Value,    // the write bar's value
};

struct SRefusal
{
    EStatusCode status = STATUS_OK;
    ERefusalField field = ERefusalField::None;
    QString strReason;  // empty when nothing more can be said than the status's text
};

// Fills *pRefusal when it is given; returns the status, so that a check can end with it.
inline EStatusCode Refuse(SRefusal* pRefusal, EStatusCode status, ERefusalField field, const QString& strReason)
{
    if (pRefusal != nullptr)
        *pRefusal = SRefusal{status, field, strReason};
    return status;
}
