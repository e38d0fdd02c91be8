#pragma once
// The labels file: plain text, one label a line, for people to write by hand and diff:
//     0x8100 tick_count u32le  # ms since power-up
//     0x400000+0x200 frame_buffer
// ADDRESS[+LENGTH] NAME [TYPE] [# comment], separated by blanks or tabs; numbers in the one
// number syntax; blank lines and lines starting with '#' are skipped. UTF-8, LF or CR LF.
// A bad line refuses the whole file: nothing is half-loaded.

#include "drive/Label.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct SLabelsRead
{
    std::vector<SLabel> labels;  // in the file's order; names unique, each passes LabelProblem
    QStringList trailingNotes;   // the blank and '#' lines after the last label
    std::uint32_t nLine = 0;     // the refused line, 1-based; 0 when accepted or unreadable
    QString strError;            // "notes.txt line 4: why" or "Cannot open notes.txt: why"; empty when accepted

    bool IsOk() const { return strError.isEmpty(); }
};

// Parses a whole file's text. strFileName is the file as the user named it, for the error.
SLabelsRead ParseLabels(const QByteArray& text, const QString& strFileName);
// Reads and parses the file; an unreadable one gives the OS's reason.
SLabelsRead ReadLabelsFile(const QString& strPath);

// One label's line, without a line end: the length only when it differs from the default,
// the comment after two blanks and "# ". ParseLabels reads it back to the same label.
QString FormatLabelLine(const SLabel& label);
// The whole file: each label's notes and its line, then the trailing notes; LF ends, UTF-8.
QByteArray FormatLabels(const std::vector<SLabel>& labels, const QStringList& trailingNotes = {});
// Writes the file atomically (the old one stays whole when this fails). False with *pWhy
// ("Cannot write notes.txt: No space left on device").
bool WriteLabelsFile(const QString& strPath, const std::vector<SLabel>& labels, const QStringList& trailingNotes,
                     QString* pWhy = nullptr);
