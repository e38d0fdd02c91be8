/*
 * Maps a file question to Qt's static open or save dialog, which blocks until the user chooses or
 * cancels.
 */
#include "platform/FileChooser.h"

#include <QFileDialog>

QString ShowFileDialog(QWidget* pParent, const SFileQuestion& question)
{
    if (question.kind == EFileDialog::Save)
        return QFileDialog::getSaveFileName(pParent, question.strCaption, question.strFolder, question.strFilter);
    return QFileDialog::getOpenFileName(pParent, question.strCaption, question.strFolder, question.strFilter);
}
