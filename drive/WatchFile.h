#pragma once
// The watch file: the watch list in the labels file's line format, next to it, so that the
// same eyes and tools read both:
//     0x8100 tick_count u32le
//     0x8104 _8104.u16 u16  # hex
// ADDRESS NAME TYPE [# hex]: NAME is the label the entry came from, or "_", the address's
// hex digits, "." and the type for an entry typed as an address (one name per address and
// type: a name appears once in a file); the comment "hex" shows the value in hex. A
// bad line refuses the whole file ("watch.txt line 3: why"), as for labels.

#include "drive/WatchEntry.h"

#include <QString>

#include <vector>

struct SWatchRead
{
    std::vector<SWatchEntry> entries;
    QString strError;  // "watch.txt line 4: why" or "Cannot open watch.txt: why"; empty when read
    bool IsOk() const { return strError.isEmpty(); }
};

// Parses a whole file's text; strFileName names it in a refusal.
SWatchRead ParseWatchList(const QByteArray& text, const QString& strFileName);
SWatchRead ReadWatchFile(const QString& strPath);
QByteArray FormatWatchList(const std::vector<SWatchEntry>& entries);
// Atomically, as the labels file: the old file stays whole when this fails.
bool WriteWatchFile(const QString& strPath, const std::vector<SWatchEntry>& entries, QString* pWhy = nullptr);
// Where the watch file of a labels file lives: "notes.txt" gives "notes.watch.txt" beside it.
QString WatchFileFor(const QString& strLabelsPath);
