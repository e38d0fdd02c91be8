// The simulated bus's hotplug monitor: what it calls back, on which thread, and silence after
// Stop.

#include "sim/SimBus.h"
#include "sim/SimHotplugMonitor.h"
#include "tests/usb/LinkTestLogs.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QTest>

#include <thread>

namespace {

const SHotplugSeen kArrival{EHotplugEvent::Arrived, true};
const SHotplugSeen kRemoval{EHotplugEvent::Removed, true};
const SHotplugSeen kOtherArrival{EHotplugEvent::Arrived, false};
const SHotplugSeen kOtherRemoval{EHotplugEvent::Removed, false};

} // namespace

// Each test makes its own bus, log and monitor, so no event leaks from one to the next.
class TestSimHotplugMonitor : public QObject
{
    Q_OBJECT

private slots:
    void reportsEachEventWithItsKind();
    void unplugDuringTransferIsReportedFromTheWorker();
    void nothingIsReportedAfterStop();
};

void TestSimHotplugMonitor::reportsEachEventWithItsKind()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddOtherDevice();
    pBus->AddAdapter();
    CHotplugLog log;
    CSimHotplugMonitor monitor(pBus);
    // Both devices are present before Start, and the expected list begins with a removal: devices
    // already there are not reported as arrivals.
    QVERIFY(monitor.Start(log.Callback()));

    pBus->UnplugAdapter();
    pBus->UnplugOtherDevice();
    pBus->PlugOtherDevice();
    pBus->PlugAdapter();
    QCOMPARE(log.Seen(), (QVector<SHotplugSeen>{kRemoval, kOtherRemoval, kOtherArrival, kArrival}));
}

void TestSimHotplugMonitor::unplugDuringTransferIsReportedFromTheWorker()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    CHotplugLog log;
    CSimHotplugMonitor monitor(pBus);
    QVERIFY(monitor.Start(log.Callback()));
    CUsbController controller(pBus);
    controller.Open();
    // Armed once the controller is open, so that the cable is pulled by the transfer Command1002
    // makes on the worker.
    pBus->ArmFault(ESimFault::Unplug, 1);
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        // The unplug makes the command throw. An exception that left the thread function would end
        // the whole program, so it is caught here.
        try {
            controller.Command1002();
        } catch (const CUsbException&) {
        }
    });
    // The join also orders the threads: workerId is a plain variable and may be read here only
    // because the worker has finished.
    worker.join();
    QCOMPARE(log.Seen(), QVector<SHotplugSeen>{kRemoval});
    // Called on the thread that pulled the cable: the callback's owner must hand it over.
    QCOMPARE(log.Threads().front(), workerId);
}

void TestSimHotplugMonitor::nothingIsReportedAfterStop()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    CHotplugLog log;
    CSimHotplugMonitor monitor(pBus);
    QVERIFY(monitor.Start(log.Callback()));
    monitor.Stop();
    pBus->UnplugAdapter();
    pBus->PlugAdapter();
    QCOMPARE(log.Count(), 0);

    // Started again, it reports again.
    QVERIFY(monitor.Start(log.Callback()));
    // The adapter was plugged in again above while the monitor was stopped. The log must hold this
    // one removal, with nothing delivered late from the stopped time.
    pBus->UnplugAdapter();
    QCOMPARE(log.Seen(), QVector<SHotplugSeen>{kRemoval});
}

QTEST_GUILESS_MAIN(TestSimHotplugMonitor)
#include "tst_SimHotplugMonitor.moc"
