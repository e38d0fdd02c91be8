#pragma once
// "Drive goto": asks for an address inside the view's region. A bad address reports
// " Invalid address" and keeps the dialog open for correction.

#include <QDialog>

#include <cstdint>

class CNumEdit;
class QKeyEvent;

class CDriveGotoDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDriveGotoDlg(QWidget* pParent = nullptr);

    CNumEdit* m_pEditAddress = nullptr;
    std::uint32_t m_nMinAddress = 0;  // lowest address accepted
    std::uint32_t m_nMaxAddress = 0;  // first address refused
    std::uint32_t m_nAddress = 0;     // valid after the dialog was accepted

    void OnGotoButton();
    virtual void OnOK();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
};
