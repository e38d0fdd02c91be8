#pragma once
// The find bar under the view windows: what to look for (hex bytes with wildcards, text, a
// value of a TYPE), Next, Previous, Find all, and one line that tells what the last search
// found, where it wrapped or why a pattern is wrong. The frame runs the searches; the bar
// only asks for them. Esc closes it, or stops the search that runs.

#include "drive/FindPattern.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit CFindBar(QWidget* pParent = nullptr);

    // The query as the user wrote it; the frame parses it.
    SFindQuery Query() const;
    // "All three regions" ticked: Find all searches every region, not the active view's.
    bool AllRegions() const;
    // Shows the bar with the field focused and its text selected, ready to be typed over.
    void Open();

    // The line beside the buttons: a result, a note, or a pattern's fault (bError).
    void ShowMessage(const QString& strText, bool bError = false);
    QString Message() const;
    // While a search runs the buttons rest and Esc stops it.
    void SetBusy(bool bBusy);
    bool IsBusy() const { return m_bBusy; }
    // Not while a script runs: nothing else may reach the adapter then.
    void SetSearchAllowed(bool bAllowed);

    QComboBox* KindBox() const { return m_pKind; }
    QLineEdit* Field() const { return m_pField; }
    QCheckBox* Utf16Box() const { return m_pUtf16; }
    QComboBox* TypeBox() const { return m_pType; }
    QCheckBox* AllRegionsBox() const { return m_pAllRegions; }
    QPushButton* NextButton() const { return m_pNext; }
    QPushButton* PreviousButton() const { return m_pPrevious; }
    QPushButton* FindAllButton() const { return m_pFindAll; }

signals:
    void NextRequested();
    void PreviousRequested();
    void FindAllRequested();
    void CancelRequested();
    void BusyChanged(bool bBusy);
    void Closed();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void UpdateOptions();
    void UpdateButtons();

    QComboBox* m_pKind;
    QLineEdit* m_pField;
    QCheckBox* m_pUtf16;
    QComboBox* m_pType;
    QCheckBox* m_pAllRegions;
    QPushButton* m_pNext;
    QPushButton* m_pPrevious;
    QPushButton* m_pFindAll;
    QLabel* m_pMessage;
    QToolButton* m_pClose;
    bool m_bBusy = false;
    bool m_bAllowed = true;
};
