// The libusb hotplug monitor and a vanishing adapter, against emulated devices.

#include "tests/usb/LinkTestLogs.h"
#include "tests/usb/UsbTestbed.h"
#include "usb/LibusbHotplugMonitor.h"
#include "usb/LibusbTransport.h"
#include "usb/TraceTransport.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kAdapterDevNum = 2;
constexpr int kOtherDevNum = 3;


bool TransportSeesAdapter(IUsbTransport& transport)
{
    for (const SUsbDeviceInfo& info : transport.ListDevices()) {
        if (info.nVendorId == AdapterVendorId() && info.nProductId == AdapterProductId())
            return true;
    }
    return false;
}

} // namespace

class TestLibusbHotplug : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void adapterArrivesAndLeavesOtherDevicesIgnored();
    void nothingIsReportedAfterStop();

private:
    std::shared_ptr<CSimAdapter> m_pSim;
    std::shared_ptr<CLibusbTransport> m_pTransport;
};

void TestLibusbHotplug::initTestCase()
{
    m_pSim = std::make_shared<CSimAdapter>();
    // Made while nothing is plugged in, as at a program start without the adapter.
    m_pTransport = std::make_shared<CLibusbTransport>();
    QVERIFY(m_pTransport->IsInitialised());
    QVERIFY(m_pTransport->ListDevices().empty());
}

void TestLibusbHotplug::cleanupTestCase()
{
    m_pTransport.reset();
}

void TestLibusbHotplug::adapterArrivesAndLeavesOtherDevicesIgnored()
{
    CHotplugLog window;
    CLibusbHotplugMonitor monitor(AdapterVendorId(), AdapterProductId());
    QVERIFY(monitor.Start(window.Callback()));
    QVERIFY(monitor.IsWatching());

    CUrbAdapter& adapter = Testbed().AddDevice(kAdapterDevNum, AdapterVendorId(), AdapterProductId(), m_pSim);
    QTRY_COMPARE(window.Count(), 1);
    QCOMPARE(window.Seen()[0], (SHotplugSeen{EHotplugEvent::Arrived, true}));

    // The transport made before the arrival finds the new adapter.
    QTemporaryDir dir;
    const QString strTrace = dir.filePath("trace.txt");
    auto pController = std::make_shared<CUsbController>(std::make_shared<CTraceTransport>(m_pTransport, strTrace));
    pController->Open();

    // Pulled out while a read waits for its answer: the read ends at once with a failure.
    std::atomic<bool> bThrew{false};
    std::thread reader([&] {
        unsigned char buffer[8];
        try {
            pController->ReceiveBlock(buffer, sizeof buffer);
        } catch (const CUsbException&) {
            bThrew = true;
        }
    });
    QTRY_COMPARE(adapter.UrbsInFlight(), 1);
    // Events arrive in order: anything posted for the other device would come before the
    // adapter's removal.
    Testbed().AddDevice(kOtherDevNum, 0x046D, 0xC077, nullptr);
    Testbed().RemoveDevice(kOtherDevNum);
    Testbed().RemoveDevice(kAdapterDevNum);
    reader.join();
    QVERIFY(bThrew.load());
    QVERIFY(pController->IsLatched());
    QFile file(strTrace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\nin 8 0 e0001001\n"));

    QTRY_VERIFY(window.Count() >= 2);
    QCOMPARE(window.Seen()[1], (SHotplugSeen{EHotplugEvent::Removed, true}));
    pController->Close();
    monitor.Stop();
}

void TestLibusbHotplug::nothingIsReportedAfterStop()
{
    CHotplugLog window;
    {
        CLibusbHotplugMonitor monitor(AdapterVendorId(), AdapterProductId());
        QVERIFY(monitor.Start(window.Callback()));
        monitor.Stop();
    }
    Testbed().AddDevice(kAdapterDevNum, AdapterVendorId(), AdapterProductId(), m_pSim);
    // Once libusb has taken in the arrival, any post would already be queued.
    QTRY_VERIFY(TransportSeesAdapter(*m_pTransport));
    QCoreApplication::processEvents();
    QCOMPARE(window.Count(), 0);
    Testbed().RemoveDevice(kAdapterDevNum);
}

PALOMIR_USB_TESTBED_MAIN(TestLibusbHotplug)

#include "tst_LibusbHotplug.moc"
