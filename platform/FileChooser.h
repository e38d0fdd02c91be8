#pragma once
// The one way the program asks for a file. Every owner of a file question holds a FileChooser,
// ShowFileDialog unless a test put its own in place of the dialog.

#include <QString>

#include <functional>

class QWidget;

enum class EFileDialog
{
    Open,  // existing files only
    Save,  // asks before an existing file is replaced
};

struct SFileQuestion
{
    EFileDialog kind = EFileDialog::Open;
    QString strCaption;
    QString strFolder;  // where the dialog starts: a folder, or a file to preselect
    QString strFilter;
};

// The chosen path, empty when the user cancelled.
using FileChooser = std::function<QString(QWidget* pParent, const SFileQuestion& question)>;

// The program's file dialogs.
QString ShowFileDialog(QWidget* pParent, const SFileQuestion& question);
