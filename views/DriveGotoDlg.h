#pragma once
// "Drive goto": asks for an address inside the view's region, as a number or a label's name
// (completed from the session's labels). A bad address reports
// " Invalid address", in the status bar and under the edit, and keeps the dialog open.
// Built with a form layout: the labelled edit, its reason line, and the buttons.

#include "platform/DialogForm.h"
#include "usb/LinkReporter.h"

#include <QDialog>

#include <cstdint>

class CLabelSet;
class CNumEdit;
class QKeyEvent;
class QLabel;
class QPushButton;

class CDriveGotoDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDriveGotoDlg(QWidget* pParent = nullptr);

    CNumEdit* m_pEditAddress = nullptr;
    std::uint32_t m_nMinAddress = 0;  // lowest address accepted
    std::uint32_t m_nMaxAddress = 0;  // first address refused
    std::uint32_t m_nAddress = 0;     // valid after the dialog was accepted
    LinkReporterPtr m_pReporter;      // where a refused address is reported too

    void OnGotoButton();
    virtual void OnOK();

    // The labels whose names the edit takes, and completes; none by default.
    void SetLabels(const CLabelSet* pLabels);

    // Starts the edit at an address (the view's caret), selected so that typing replaces it.
    void SetAddress(std::uint32_t nAddress);

    // Why the dialog refused pField (the address edit), on the line under it; empty clears
    // it. Editing the address clears it too.
    void ShowFieldReason(QWidget* pField, const QString& strReason);
    void ClearReasons();
    // The line under the edit that tells why an address was refused; hidden and empty until then.
    QLabel* ErrorLine() const { return m_pError; }
    QPushButton* GotoButton() const { return m_pBtnGoto; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    CFieldReasons m_reasons;
    const CLabelSet* m_pLabels = nullptr;
    QLabel* m_pError = nullptr;
    QPushButton* m_pBtnGoto = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};
