// The simulated bus's hotplug monitor: what it posts, from which thread, and silence after Stop.

#include "sim/SimBus.h"
#include "sim/SimHotplugMonitor.h"
#include "tests/usb/PostedMessageLog.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QTest>

#include <thread>

namespace {

const SPostedMessage kArrival{WM_DEVICECHANGE, DBT_DEVICEARRIVAL, LPARAM(DBT_DEVTYP_DEVICEINTERFACE)};
const SPostedMessage kRemoval{WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, LPARAM(DBT_DEVTYP_DEVICEINTERFACE)};
const SPostedMessage kOtherArrival{WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0};
const SPostedMessage kOtherRemoval{WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0};
const UINT kSentinel = 0x7FFF;

} // namespace

class TestSimHotplugMonitor : public QObject
{
    Q_OBJECT

private slots:
    void postsEachEventWithItsKind();
    void unplugDuringTransferIsPostedFromTheWorker();
    void nothingIsPostedAfterStop();
};

void TestSimHotplugMonitor::postsEachEventWithItsKind()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddOtherDevice();
    pBus->AddAdapter();
    CPostedMessageLog window;
    CSimHotplugMonitor monitor(pBus);
    QVERIFY(monitor.Start(window.Handle()));

    pBus->UnplugAdapter();
    pBus->UnplugOtherDevice();
    pBus->PlugOtherDevice();
    pBus->PlugAdapter();
    QTRY_COMPARE(window.m_messages.size(), 4);
    QCOMPARE(window.m_messages, (QVector<SPostedMessage>{kRemoval, kOtherRemoval, kOtherArrival, kArrival}));
}

void TestSimHotplugMonitor::unplugDuringTransferIsPostedFromTheWorker()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    CPostedMessageLog window;
    CSimHotplugMonitor monitor(pBus);
    QVERIFY(monitor.Start(window.Handle()));
    CUsbController controller(pBus);
    controller.Open();

    pBus->ArmFault(ESimFault::Unplug, 1);
    std::thread worker([&] {
        try {
            controller.Command1002();
        } catch (const CUsbException&) {
        }
    });
    worker.join();
    QTRY_COMPARE(window.m_messages.size(), 1);
    QCOMPARE(window.m_messages[0], kRemoval);
}

void TestSimHotplugMonitor::nothingIsPostedAfterStop()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    CPostedMessageLog window;
    CSimHotplugMonitor monitor(pBus);
    QVERIFY(monitor.Start(window.Handle()));
    monitor.Stop();

    pBus->UnplugAdapter();
    pBus->PlugAdapter();
    // Posted messages arrive in order: once the sentinel is in, nothing else is queued.
    PostMessage(window.Handle(), kSentinel, 0, 0);
    QTRY_COMPARE(window.m_messages.size(), 1);
    QCOMPARE(window.m_messages[0].message, kSentinel);

    // Started again, it reports again.
    QVERIFY(monitor.Start(window.Handle()));
    pBus->UnplugAdapter();
    QTRY_COMPARE(window.m_messages.size(), 2);
    QCOMPARE(window.m_messages[1], kRemoval);
}

QTEST_GUILESS_MAIN(TestSimHotplugMonitor)
#include "tst_SimHotplugMonitor.moc"
