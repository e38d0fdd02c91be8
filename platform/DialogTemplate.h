#pragma once
// Dialog templates in dialog units, built into widgets. A dialog unit is a quarter of the
// dialog font's average character width across and an eighth of its height down, so the
// dialogs keep their proportions at any font size or screen scale.

#include "res/ControlTemplate.h"

class QWidget;
class QDialog;

// Creates the template's controls as children of pHost (each with objectName "ctl<id>" and
// the property "ctrlId"), sizes pHost to the template and sets its caption. Radio buttons of
// one group are made mutually exclusive.
void BuildDialog(const SDialogTemplate& tmpl, QWidget* pHost);

// The control with that id in a built dialog, or null.
QWidget* GetDlgItem(const QWidget* pHost, int nId);
template <class T>
T* GetDlgItemAs(const QWidget* pHost, int nId)
{
    return qobject_cast<T*>(GetDlgItem(pHost, nId));
}

// Dialog units to pixels with the host's font.
int DluToPixelsX(const QWidget* pHost, int dlu);
int DluToPixelsY(const QWidget* pHost, int dlu);
