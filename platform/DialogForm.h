#pragma once
// What the dialogs built with layouts share: their texts (translated in the context
// "Dialogs"), buttons that are never made default by focus, and the reason lines that say
// under a field why the dialog refused it.

#include <QDialogButtonBox>
#include <QString>

#include <utility>
#include <vector>

class QColor;
class QLabel;
class QPalette;
class QPushButton;
class QWidget;

// A dialog's text, through the translation context "Dialogs".
QString DialogText(const char* pszText);

// Adds a button with that text and role. Only a default button answers Enter; focus never
// makes another one default.
QPushButton* AddDialogButton(QDialogButtonBox* pBox, const char* pszText, QDialogButtonBox::ButtonRole role,
                             bool bDefault = false);

// Text in the colour that marks an error on that palette, readable on its window colour
// (light and dark palettes alike).
QColor ErrorTextColor(const QPalette& palette);

// The reason lines of a dialog's fields: one label per field, on one line, hidden while it
// is empty, in the palette's error colour. A line edit's reason clears when the user edits it.
class CFieldReasons
{
public:
    // The reason label of pField, made as a child of pDialog; the dialog's layout places it
    // under or beside the field.
    QLabel* Add(QWidget* pDialog, QWidget* pField);
    // The label of pField, or null when the field has none.
    QLabel* Label(const QWidget* pField) const;
    // Shows strReason for pField; empty clears it. A field without a label is ignored.
    void Show(const QWidget* pField, const QString& strReason);
    void Clear();

private:
    std::vector<std::pair<const QWidget*, QLabel*>> m_fields;
};
