#pragma once
// Dialog templates in dialog units, built into widgets. A dialog unit is a quarter of the
// dialog font's average character width across and an eighth of its height down, so the
// dialogs keep their proportions at any font size or screen scale.

#include "res/ControlTemplate.h"

#include <utility>
#include <vector>

class QWidget;
class QDialog;

// The controls BuildDialog made, by their template entries' ids. A dialog binds each control
// it works with to a member of the control's own type once, while it builds itself, and keeps
// only those members.
class CDialogControls
{
public:
    // The control of the entry nId as a T; null when the template has no such entry or the
    // entry made another kind of control. Id-less entries (IDC_STATIC) are never found.
    template <class T>
    T* Control(int nId) const
    {
        return dynamic_cast<T*>(Find(nId));
    }
    // Sets pMember to Control<T>(nId); a control not found is counted as a miss.
    template <class T>
    void Bind(int nId, T*& pMember)
    {
        pMember = Control<T>(nId);
        if (pMember == nullptr)
            ++m_nMissed;
    }
    // True when every Bind so far found its control.
    bool AllBound() const { return m_nMissed == 0; }

private:
    friend CDialogControls BuildDialog(const SDialogTemplate& tmpl, QWidget* pHost);
    QWidget* Find(int nId) const;

    std::vector<std::pair<int, QWidget*>> m_controls;  // the entries with an id, in template order
    int m_nMissed = 0;
};

// Creates the template's controls as children of pHost (each with objectName "ctl<id>"), sizes
// pHost to the template and sets its caption; texts and caption are translated in the context
// "Dialogs". Radio buttons of one group are made mutually exclusive.
CDialogControls BuildDialog(const SDialogTemplate& tmpl, QWidget* pHost);

// Dialog units to pixels with the host's font.
int DluToPixelsX(const QWidget* pHost, int dlu);
int DluToPixelsY(const QWidget* pHost, int dlu);
