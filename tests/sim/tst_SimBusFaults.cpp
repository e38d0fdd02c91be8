// The simulated bus counts the armed faults that struck a transfer, so that a long run that
// arms them at random can say how many it really injected.

#include "sim/SimBus.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QTest>

class TestSimBusFaults : public QObject
{
    Q_OBJECT

private slots:
    void struckFaultsAreCounted_data();
    void struckFaultsAreCounted();
};

void TestSimBusFaults::struckFaultsAreCounted_data()
{
    // A byte write (transfer 1, OUT) followed by a 16-byte read (command 2 OUT, data 3 IN).
    QTest::addColumn<int>("fault");
    QTest::addColumn<uint>("transfer");
    QTest::addColumn<uint>("struck");
    QTest::addColumn<bool>("failed");
    QTest::newRow("fail on the write") << int(ESimFault::Fail) << 1u << 1u << true;
    QTest::newRow("time-out on the read command") << int(ESimFault::Timeout) << 2u << 1u << true;
    QTest::newRow("unplug on the read data") << int(ESimFault::Unplug) << 3u << 1u << true;
    QTest::newRow("short read on the read data") << int(ESimFault::ShortRead) << 3u << 1u << true;
    QTest::newRow("short read on an OUT transfer") << int(ESimFault::ShortRead) << 1u << 0u << false;
    QTest::newRow("overlong read on an OUT transfer") << int(ESimFault::OverlongRead) << 2u << 0u << false;
    QTest::newRow("armed past the last transfer") << int(ESimFault::Fail) << 4u << 0u << false;
}

void TestSimBusFaults::struckFaultsAreCounted()
{
    QFETCH(int, fault);
    QFETCH(uint, transfer);
    QFETCH(uint, struck);
    QFETCH(bool, failed);
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    CUsbController controller(pBus);
    controller.Open();
    QCOMPARE(pBus->FaultsStruck(), 0u);

    pBus->ArmFault(static_cast<ESimFault>(fault), transfer);
    bool bFailed = false;
    try {
        controller.WriteMemory(0x8000, 0x5A, 1);
        unsigned char buffer[16] = {};
        controller.ReadMemory(0x8000, buffer, sizeof buffer);
    } catch (const CUsbException&) {
        bFailed = true;
    }
    QCOMPARE(bFailed, failed);
    QCOMPARE(pBus->FaultsStruck(), std::uint32_t(struck));
    pBus->DisarmFaults();
    QCOMPARE(pBus->FaultsStruck(), std::uint32_t(struck));  // a count, not the armed list
}

QTEST_APPLESS_MAIN(TestSimBusFaults)
#include "tst_SimBusFaults.moc"
