#pragma once
// The "Drive write" bar: writes one 8-bit or 16-bit value to a drive RAM address at once, on
// the user-interface thread. It keeps no state of its own; it reads its controls on "Write".

#include "platform/Messages.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CDriveWriteDlgBar : public QWidget
{
    Q_OBJECT

public:
    explicit CDriveWriteDlgBar(QWidget* pParent = nullptr);

    void OnBnClickedWrite();

    // While a script runs the frame stops passing commands to the bar, so "Write" is grey.
    void SetRouted(bool bRouted);
    bool IsRouted() const { return m_bRouted; }

    // Where status codes, the disconnection and view updates are posted: the main frame.
    void SetReportTarget(HWND hReportTo) { m_hReportTo = hReportTo; }

    QLineEdit* AddressEdit() const { return m_pEditAddress; }
    QLineEdit* DataEdit() const { return m_pEditData; }
    QPushButton* WriteButton() const { return m_pBtnWrite; }
    QCheckBox* SixteenBitsCheck() const { return m_pCheck16Bits; }

private:
    QLineEdit* m_pEditAddress = nullptr;
    QLineEdit* m_pEditData = nullptr;
    QPushButton* m_pBtnWrite = nullptr;
    QCheckBox* m_pCheck16Bits = nullptr;
    bool m_bRouted = true;
    HWND m_hReportTo = 0;
};

