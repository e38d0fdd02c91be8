// The running drive of the simulator: what a read of internal RAM sees as its clock advances,
// and that it stays off unless asked for.

#include "sim/SimAdapter.h"
#include "sim/SimBus.h"
#include "sim/SimLiveDrive.h"
#include "link/TransportFactory.h"
#include "usb/UsbController.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

void SendBlock(CSimAdapter& adapter, std::uint32_t nCode, std::uint32_t p0, std::uint32_t p1, std::uint32_t p2 = 0)
{
    const std::uint32_t words[6] = {0x87654321, nCode, p0, p1, p2, 0};
    std::uint8_t block[24];
    for (int i = 0; i < 24; ++i)
        block[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    adapter.HandleOut(block, 24);
}

// What the host gets back for a read of drive memory (command 1001), as the views read it.
Bytes Read(CSimAdapter& adapter, std::uint32_t nAddress, std::uint32_t nCount)
{
    SendBlock(adapter, 1001, nAddress, nCount);
    Bytes bytes(nCount, 0xEE);
    std::uint32_t nDelivered = 0;
    if (!adapter.HandleIn(bytes.data(), nCount, nDelivered) || nDelivered != nCount)
        return {};
    return bytes;
}

std::uint32_t Counter(const Bytes& bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// A drive on a clock the test turns by hand.
struct SClockedDrive
{
    std::shared_ptr<std::uint64_t> pNow = std::make_shared<std::uint64_t>(0);
    CSimAdapter adapter;
    SClockedDrive()
    {
        adapter.SetLiveDrive(std::make_shared<CSimLiveDrive>([pNow = pNow] { return *pNow; }));
    }
    Bytes At(std::uint64_t nMillis, std::uint32_t nAddress = 0x8100, std::uint32_t nCount = 16)
    {
        *pNow = nMillis;
        return Read(adapter, nAddress, nCount);
    }
};

int ChangedBytes(const Bytes& a, const Bytes& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

} // namespace

class TestSimLiveDrive : public QObject
{
    Q_OBJECT

private slots:
    void counterCountsMilliseconds_data();
    void counterCountsMilliseconds();
    void patternChangesOneByteAStep();
    void sameClockSameBytesHoweverOftenRead();
    void hostWritesStayUntilTheDriveTurnsToThem();
    void restOfMemoryIsLeftAlone();
    void environmentValues_data();
    void environmentValues();
    void offUnlessAsked();
};

void TestSimLiveDrive::counterCountsMilliseconds_data()
{
    QTest::addColumn<quint64>("millis");
    QTest::addColumn<quint32>("counter");
    QTest::newRow("start") << quint64(0) << quint32(0);
    QTest::newRow("1.234 s") << quint64(1234) << quint32(1234);
    QTest::newRow("all four bytes") << quint64(0x12345678) << quint32(0x12345678);
    QTest::newRow("wraps after 2^32 ms") << quint64(0x100000005ull) << quint32(5);
}

void TestSimLiveDrive::counterCountsMilliseconds()
{
    QFETCH(quint64, millis);
    QFETCH(quint32, counter);
    SClockedDrive drive;
    const Bytes bytes = drive.At(millis, 0x8100, 4);
    QCOMPARE(bytes.size(), std::size_t(4));
    QCOMPARE(Counter(bytes), counter);
    // A read that starts below the counter sees it at its place too.
    const Bytes wide = drive.At(millis, 0x80FE, 8);
    QCOMPARE(Counter(Bytes(wide.begin() + 2, wide.begin() + 6)), counter);
}

void TestSimLiveDrive::patternChangesOneByteAStep()
{
    SClockedDrive drive;
    Bytes last = drive.At(0);
    QCOMPARE(last, Bytes(16, 0));  // nothing has run yet
    int nChanged = 0;
    for (std::uint64_t t = 50; t <= 6000; t += 50) {
        const Bytes now = drive.At(t);
        const Bytes pattern(now.begin() + 4, now.end());
        const int n = ChangedBytes(Bytes(last.begin() + 4, last.end()), pattern);
        // A step every 250 ms writes one byte, which may by chance keep its value.
        QVERIFY2(n <= 1, qPrintable(QStringLiteral("t=%1: %2 bytes").arg(t).arg(n)));
        if (t % CSimLiveDrive::STEP_MS != 0)
            QCOMPARE(n, 0);
        nChanged += n;
        last = now;
    }
    QVERIFY(nChanged >= 20);  // 24 steps; only a chance repeat leaves one unchanged
    // After two rounds every byte has been written at least once.
    QVERIFY(std::count(last.begin() + 4, last.end(), 0) <= 1);
}

void TestSimLiveDrive::sameClockSameBytesHoweverOftenRead()
{
    SClockedDrive often;
    SClockedDrive once;
    for (std::uint64_t t = 0; t <= 10000; t += 125)
        often.At(t);
    QCOMPARE(often.At(10007), once.At(10007));
    // And two runs of the same program agree.
    SClockedDrive again;
    QCOMPARE(again.At(10007), once.At(10007));
}

void TestSimLiveDrive::hostWritesStayUntilTheDriveTurnsToThem()
{
    SClockedDrive drive;
    drive.At(3000);  // step 12: slot 0 (0x8104) was just written
    SendBlock(drive.adapter, 1000, 0x8104, 0x5A, 1);
    // Steps 13 to 23 write the other eleven bytes.
    QCOMPARE(drive.At(5999)[4], std::uint8_t(0x5A));
    // Step 24 is slot 0's turn again.
    QCOMPARE(drive.At(6000)[4], CSimLiveDrive::PatternByte(24));
    // The counter is the drive's own: a host write lasts until the next read only.
    SendBlock(drive.adapter, 1000, 0x8100, 0xFF, 1);
    QCOMPARE(Counter(drive.At(6001)), 6001u);
}

void TestSimLiveDrive::restOfMemoryIsLeftAlone()
{
    SClockedDrive drive;
    drive.adapter.SetDriveBytes(0x8110, {0x11, 0x22});
    drive.adapter.SetDriveBytes(0x80FF, {0x33});
    const Bytes before = drive.At(0, 0x8000, 0x200);
    const Bytes after = drive.At(100000, 0x8000, 0x200);
    QCOMPARE(ChangedBytes(Bytes(before.begin(), before.begin() + 0x100), Bytes(after.begin(), after.begin() + 0x100)), 0);
    QCOMPARE(ChangedBytes(Bytes(before.begin() + 0x110, before.end()), Bytes(after.begin() + 0x110, after.end())), 0);
    QCOMPARE(after[0x110], std::uint8_t(0x11));
    QCOMPARE(after[0xFF], std::uint8_t(0x33));
    // ROM and external RAM as documented.
    const Bytes rom = drive.At(200000, 0x80000, 4);
    for (std::uint32_t i = 0; i < 4; ++i)
        QCOMPARE(rom[i], CSimAdapter::InitialRomByte(0x80000 + i));
    QCOMPARE(drive.At(200000, 0x400100, 16), Bytes(16, 0));
}

void TestSimLiveDrive::environmentValues_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("live");
    QTest::newRow("unset") << false << "" << false;
    QTest::newRow("empty") << true << "" << false;
    QTest::newRow("1") << true << "1" << true;
    QTest::newRow("yes") << true << "yes" << true;
    QTest::newRow("TRUE") << true << "TRUE" << true;
    QTest::newRow("on") << true << "on" << true;
    QTest::newRow("0") << true << "0" << false;
    QTest::newRow("off") << true << "off" << false;
    QTest::newRow("garbage") << true << "fast" << false;
}

void TestSimLiveDrive::environmentValues()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(bool, live);
    if (set)
        qputenv("PALOMIR_SIM_LIVE", value.toUtf8());
    else
        qunsetenv("PALOMIR_SIM_LIVE");
    QCOMPARE(TransportOptionsFromEnvironment().bSimLive, live);
    qunsetenv("PALOMIR_SIM_LIVE");
}

// Through the whole link on the real clock: a short wait is enough for a millisecond counter.
void TestSimLiveDrive::offUnlessAsked()
{
    for (const bool bLive : {false, true}) {
        STransportOptions options;
        options.bSimulate = true;
        options.bSimLive = bLive;
        const STransportSetup setup = CreateTransport(options);
        CUsbController controller(setup.pTransport, setup.nQueueDepth);
        controller.Open();
        std::array<unsigned char, 16> first{};
        std::array<unsigned char, 16> second{};
        controller.ReadMemory(0x8100, first.data(), 16);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        controller.ReadMemory(0x8100, second.data(), 16);
        controller.Close();
        if (bLive) {
            QVERIFY(Counter(Bytes(second.begin(), second.begin() + 4)) >= Counter(Bytes(first.begin(), first.begin() + 4)) + 20);
        } else {
            QCOMPARE(Bytes(first.begin(), first.end()), Bytes(16, 0));
            QCOMPARE(Bytes(second.begin(), second.end()), Bytes(16, 0));
        }
    }
}

QTEST_GUILESS_MAIN(TestSimLiveDrive)
#include "tst_SimLiveDrive.moc"
