// The soak's operations on the link: firmware RAM loads through the firmware dialog,
// Reconnect, and the cable (or another device's) pulled out and pushed back in.

#include "soak/SoakRunner.h"

#include "app/MainFrame.h"
#include "app/StatusLed.h"
#include "drive/ReportRelay.h"
#include "platform/StatusCodes.h"
#include "res/Menus.h"
#include "sim/SimBus.h"
#include "usb/UsbFirmwareDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QFile>

#include <thread>

void CSoakRunner::OpFirmwareRam()
{
    // Now and then longer than the adapter's RAM takes: refused before anything is sent.
    const bool bTooLong = Chance(15);
    const std::vector<std::uint8_t> image = RandomBytes(std::uint32_t(bTooLong ? Random(0x2001, 0x2100) : Random(1, 0x2000)));
    const QString strFile = NewFile("firmware");
    {
        QFile file(strFile);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(image.data()), qint64(image.size())) != qint64(image.size()))
            m_report.Violation(QStringLiteral("the soak cannot write its firmware file"));
    }
    auto* pDlg = new CUsbFirmwareDlg(m_pFrame);
    pDlg->SetLink(m_pFrame->Link().Controllers(), m_pFrame->Reports());
    pDlg->SetFileChooser([strFile](QWidget*, const SFileQuestion&) { return strFile; });
    pDlg->show();
    pDlg->RamRadio()->click();
    pDlg->FirmwareButton()->click();
    pDlg->reject();
    Settle();
    delete pDlg;

    if (bTooLong)
        ExpectStatus(STATUS_FIRMWARE_TOO_LONG);
    else if (m_codes.empty() && m_pAdapter->RamLoad() != image)
        m_report.Violation(QStringLiteral("a RAM load of %1 bytes reported no failure but is not in the adapter")
                               .arg(image.size()));
    m_pShadow->CheckOutside(m_report, {});
    QFile::remove(strFile);
}

void CSoakRunner::OpReconnect()
{
    m_pFrame->Actions(ID_USB_RECONNECT).front()->trigger();
    m_bReconnected = true;
    Settle();
    if (!m_bPlugged)
        ExpectStatus(STATUS_USB_ERROR);
    m_pShadow->CheckOutside(m_report, {});
}

void CSoakRunner::OpUnplug()
{
    // Now and then another device comes or goes instead: that changes nothing.
    if (Chance(25)) {
        const bool bPlug = Chance(50);
        const bool bConnected = m_pFrame->StatusLed()->IsConnected();
        std::thread([pBus = m_pBus, bPlug] { bPlug ? pBus->PlugOtherDevice() : pBus->UnplugOtherDevice(); }).join();
        Settle();
        // An armed fault may strike a view's auto refresh meanwhile: that step end checks.
        const bool bStruck = FaultsStruck() > m_nStruckBefore;
        if (!bStruck && (m_pFrame->StatusLed()->IsConnected() != bConnected || !m_codes.empty()))
            m_report.Violation(QStringLiteral("another device's event changed the link's state"));
        return;
    }
    std::thread([pBus = m_pBus] { pBus->UnplugAdapter(); }).join();
    m_bPlugged = false;
    Settle();
    m_pShadow->CheckOutside(m_report, {});
}

void CSoakRunner::OpReplug()
{
    std::thread([pBus = m_pBus] { pBus->PlugAdapter(); }).join();
    m_bPlugged = true;
    m_bReconnected = true;
    Settle();
    m_pShadow->CheckOutside(m_report, {});
}
