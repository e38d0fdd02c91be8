#pragma once
// The "Drive write" bar: writes one 8-bit or 16-bit value to a drive RAM address at once, on
// the user-interface thread. It keeps no state of its own; it reads its controls on "Write",
// which Return in either box presses too.

#include "drive/DriveLink.h"
#include "platform/Refusal.h"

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

    // The link it writes over; status codes, the disconnection and view updates go to its
    // reports (the main frame's relay).
    void SetLink(CDriveLink link) { m_link = std::move(link); }

    QLineEdit* AddressEdit() const { return m_pEditAddress; }
    QLineEdit* DataEdit() const { return m_pEditData; }
    QPushButton* WriteButton() const { return m_pBtnWrite; }
    QCheckBox* SixteenBitsCheck() const { return m_pCheck16Bits; }
    // Why the last Write was refused (the field at fault and the reason); none after one
    // that passed the checks.
    const SRefusal& LastRefusal() const { return m_lastRefusal; }

signals:
    // A value reached the drive.
    void Written();

private:
    QLineEdit* m_pEditAddress = nullptr;
    QLineEdit* m_pEditData = nullptr;
    QPushButton* m_pBtnWrite = nullptr;
    QCheckBox* m_pCheck16Bits = nullptr;
    bool m_bRouted = true;
    SRefusal m_lastRefusal;
    CDriveLink m_link;
};

