#pragma once
// The Scanner pane's controls: the change scanner's range (the active view's region, its
// selection or typed addresses), TYPE, alignment, the first scan's and the next scan's
// condition and values, the pass and candidate count, and the candidates once 1,000 or fewer
// (address, label, previous and current value). A double-click goes there; "Label…" names
// the chosen one. The frame runs the passes: the pane only asks.

#include "drive/ScanStep.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class CScanResults;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

class CScannerPane : public QWidget
{
    Q_OBJECT

public:
    enum class ERange
    {
        Region,     // the active view's whole region
        Selection,  // the active view's selection
        Addresses,  // START and END (or +LEN) as typed
    };
    // The first scan's choices and the next scan's, in their combo boxes' order.
    enum class EFirst
    {
        Unknown,
        Equal,
        Between,
    };
    enum class ENext
    {
        Equal,
        NotEqual,
        Changed,
        Unchanged,
        Increased,
        Decreased,
        IncreasedBy,
        DecreasedBy,
        Between,
    };

    CScannerPane(CScanResults* pResults, QWidget* pParent);

    ERange RangeChoice() const;
    QString StartText() const;
    QString EndText() const;  // an end address or +LEN
    QString TypeText() const;
    bool Aligned() const;
    // The step the first or the next scan's fields give, as the command line would write it
    // ("any", "=5", "inc:2", "1..9"); nothing, with the reason, when a value is no good.
    std::optional<SScanStep> FirstStep(const SValueType& type, QString* pWhy) const;
    std::optional<SScanStep> NextStep(const SValueType& type, QString* pWhy) const;

    // nPasses 0: a new scan may start (range, type and alignment can be changed); after that
    // only next scans, Undo and New scan. bBusy: a pass runs, only Cancel is offered.
    // bAllowed false (a script runs): nothing is.
    void SetState(int nPasses, bool bCanUndo, bool bBusy, bool bAllowed);
    // "Pass 2: 14 candidates", or why a scan did not start.
    void ShowStatus(const QString& strText, bool bError = false);
    QString Status() const;

    // The controls, for the frame's tests.
    QComboBox* RangeCombo() const { return m_pComboRange; }
    QLineEdit* StartEdit() const { return m_pEditStart; }
    QLineEdit* EndEdit() const { return m_pEditEnd; }
    QComboBox* TypeCombo() const { return m_pComboType; }
    QCheckBox* AlignedCheck() const { return m_pCheckAligned; }
    QComboBox* FirstCombo() const { return m_pComboFirst; }
    QLineEdit* FirstValueEdit() const { return m_pEditFirstA; }
    QLineEdit* FirstHighEdit() const { return m_pEditFirstB; }
    QComboBox* NextCombo() const { return m_pComboNext; }
    QLineEdit* NextValueEdit() const { return m_pEditNextA; }
    QLineEdit* NextHighEdit() const { return m_pEditNextB; }
    QPushButton* FirstButton() const { return m_pBtnFirst; }
    QPushButton* NextButton() const { return m_pBtnNext; }
    QPushButton* UndoButton() const { return m_pBtnUndo; }
    QPushButton* NewButton() const { return m_pBtnNew; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    QPushButton* LabelButton() const { return m_pBtnLabel; }
    QTreeView* List() const { return m_pList; }

signals:
    void FirstScanRequested();
    void NextScanRequested();
    void UndoRequested();
    void NewScanRequested();
    void CancelRequested();
    // A candidate was chosen: its value's first to last byte.
    void GoTo(quint32 nFirst, quint32 nLast);
    void LabelRequested(quint32 nAddress, quint32 nLength);

private:
    void UpdateFields();
    int CurrentRow() const;

    CScanResults* m_pResults;
    QComboBox* m_pComboRange = nullptr;
    QLineEdit* m_pEditStart = nullptr;
    QLineEdit* m_pEditEnd = nullptr;
    QComboBox* m_pComboType = nullptr;
    QCheckBox* m_pCheckAligned = nullptr;
    QComboBox* m_pComboFirst = nullptr;
    QLineEdit* m_pEditFirstA = nullptr;
    QLineEdit* m_pEditFirstB = nullptr;
    QComboBox* m_pComboNext = nullptr;
    QLineEdit* m_pEditNextA = nullptr;
    QLineEdit* m_pEditNextB = nullptr;
    QPushButton* m_pBtnFirst = nullptr;
    QPushButton* m_pBtnNext = nullptr;
    QPushButton* m_pBtnUndo = nullptr;
    QPushButton* m_pBtnNew = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QPushButton* m_pBtnLabel = nullptr;
    QLabel* m_pLabelStatus = nullptr;
    QTreeView* m_pList = nullptr;
    int m_nPasses = 0;
    bool m_bBusy = false;
    bool m_bAllowed = true;
};
