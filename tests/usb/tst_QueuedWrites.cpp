// Queued writes and queued command sequences on the simulated adapter: the full-speed frame
// model's timing, and what a run that fails part way leaves behind (latch, drive memory,
// trace).

#include "drive/RangeRead.h"
#include "sim/SimBus.h"
#include "sim/SimLinkModel.h"
#include "usb/CommandSequence.h"
#include "usb/QueuedRunWatch.h"
#include "usb/TraceTransport.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Time that moves only when the model sleeps.
class CFakeClock : public ISimClock
{
public:
    explicit CFakeClock(std::chrono::nanoseconds t = 0ns) : m_now(t) {}
    std::chrono::nanoseconds Now() override { return m_now; }
    void SleepUntil(std::chrono::nanoseconds t) override { m_now = std::max(m_now, t); }

private:
    std::chrono::nanoseconds m_now;
};

using Ops = std::function<void(CUsbController&)>;

QStringList OutLines(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("out "))
            lines << QString::fromLatin1(line);
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Ops)
Q_DECLARE_METATYPE(ESimFault)

class TestQueuedWrites : public QObject
{
    Q_OBJECT

private slots:
    void frameModelTiming_data();
    void frameModelTiming();
    void failureMidRun_data();
    void failureMidRun();
    void rangeReadFrames();
    void sequenceFailure_data();
    void sequenceFailure();
    void windowHoldsTheLinkOnce();
    void runWatch();
};

void TestQueuedWrites::frameModelTiming_data()
{
    QTest::addColumn<uint>("depth");
    QTest::addColumn<int>("startMicros");  // where in frame 0 the first transfer is submitted
    QTest::addColumn<Ops>("ops");
    QTest::addColumn<int>("frames");       // when the last transfer completes

    const std::vector<unsigned char> bytes(1000, 0x5A);
    const auto write = [bytes](unsigned n) { return Ops([bytes, n](CUsbController& c) { c.WriteMemoryBytes(0x8000, bytes.data(), n); }); };

    QTest::newRow("synchronous commands: one frame each") << 1u << 0 << write(10) << 10;
    QTest::newRow("synchronous, submitted mid-frame") << 1u << 500 << write(3) << 3;
    QTest::newRow("one window queued: 76 packets fill 4 frames") << 32u << 0 << write(76) << 4;
    QTest::newRow("one command more spills into frame 5") << 32u << 0 << write(77) << 5;
    QTest::newRow("two windows back to back") << 32u << 0 << write(152) << 8;
    QTest::newRow("window submitted mid-frame uses the rest of it") << 32u << 500 << write(76) << 4;
    // Eight in flight: each frame carries the eight submitted as the previous eight completed.
    QTest::newRow("depth 8: eight a frame") << 8u << 0 << write(76) << 10;
    QTest::newRow("depth 19 keeps frames full") << 19u << 0 << write(76) << 4;
    QTest::newRow("4096-byte data phase: 64 packets, 4 frames") << 32u << 0
        << Ops([](CUsbController& c) { std::vector<unsigned char> b(4096); c.LoadRam(4096, b.data()); }) << 1 + 4;
    QTest::newRow("read: command, then 4096 bytes in") << 32u << 0
        << Ops([](CUsbController& c) { std::vector<unsigned char> b(4096); c.ReadMemory(0x8000, b.data(), 4096); }) << 1 + 4;
    // A repaint: the preamble, the read command and its 640 bytes (13 packets) share a frame.
    const auto repaint = Ops([](CUsbController& c) {
        std::vector<unsigned char> b(640);
        CCommandSequence s;
        s.Write(0x82B6, 0, 1);
        s.Write(0x82B7, 0, 1);
        s.Read(0x80000, b.data(), 640);
        c.RunSequence(s);
    });
    QTest::newRow("repaint sequence queued: one frame") << 32u << 0 << repaint << 1;
    QTest::newRow("repaint sequence one at a time: four frames") << 1u << 0 << repaint << 4;
    QTest::newRow("read commands queue behind unfinished reads") << 32u << 0 << Ops([](CUsbController& c) {
        std::vector<unsigned char> b(4 * 64);
        CCommandSequence s;
        for (unsigned i = 0; i < 4; ++i)
            s.Read(0x80000 + 64 * i, b.data() + 64 * i, 64);
        c.RunSequence(s);
    }) << 1;
    QTest::newRow("a write waits for the read before it") << 32u << 0 << Ops([](CUsbController& c) {
        unsigned char b[64];
        CCommandSequence s;
        s.Read(0x80000, b, 64);
        s.Command1002();
        s.Write(0x8000, 1, 1);
        c.RunSequence(s);
    }) << 2;
    // Four blocks behind the preamble: 2 + 4 * 65 packets, 14 frames.
    QTest::newRow("download piece: four blocks queued") << 32u << 0 << Ops([](CUsbController& c) {
        std::vector<unsigned char> b(4 * 4096);
        CCommandSequence s;
        s.Write(0x82B6, 0, 1);
        s.Write(0x82B7, 0, 1);
        s.Read(0x80000, b.data(), 4 * 4096);
        c.RunSequence(s);
    }) << 14;
    QTest::newRow("synchronous after a queued run: next frame") << 32u << 0
        << Ops([write](CUsbController& c) { write(10)(c); c.WriteMemory(0x8000, 1, 1); }) << 2;
}

void TestQueuedWrites::frameModelTiming()
{
    QFETCH(uint, depth);
    QFETCH(int, startMicros);
    QFETCH(Ops, ops);
    QFETCH(int, frames);

    auto pClock = std::make_shared<CFakeClock>(std::chrono::microseconds(startMicros));
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(1ms, pClock));
    CUsbController controller(pBus, depth);
    controller.Open();
    ops(controller);
    QCOMPARE(pClock->Now(), std::chrono::nanoseconds(std::chrono::milliseconds(frames)));
}

void TestQueuedWrites::failureMidRun_data()
{
    QTest::addColumn<uint>("depth");
    QTest::addColumn<ESimFault>("fault");
    QTest::addColumn<uint>("at");  // the failing command, 1-based, of a 200-byte write
    QTest::addColumn<QString>("status");

    for (const uint nDepth : {32u, 1u}) {
        const QString strQueue = nDepth == 1 ? QStringLiteral("one at a time") : QStringLiteral("queued");
        for (const uint nAt : {1u, 2u, 40u, 76u, 77u, 200u}) {
            QTest::addRow("%s, fail at %u", qPrintable(strQueue), nAt) << nDepth << ESimFault::Fail << nAt << "e0001000";
        }
        QTest::addRow("%s, time-out at 33", qPrintable(strQueue)) << nDepth << ESimFault::Timeout << 33u << "e000100c";
        QTest::addRow("%s, unplug at 100", qPrintable(strQueue)) << nDepth << ESimFault::Unplug << 100u << "e0001001";
        // A read fault numbered on an OUT transfer leaves it alone: the run completes.
        QTest::addRow("%s, short-read on an OUT transfer", qPrintable(strQueue)) << nDepth << ESimFault::ShortRead << 50u << "";
    }
}

void TestQueuedWrites::failureMidRun()
{
    QFETCH(uint, depth);
    QFETCH(ESimFault, fault);
    QFETCH(uint, at);
    QFETCH(QString, status);
    constexpr unsigned kCount = 200;

    QTemporaryDir dir;
    const QString strTrace = dir.filePath("trace.txt");
    auto pClock = std::make_shared<CFakeClock>();
    auto pBus = std::make_shared<CSimBus>();
    auto pAdapter = pBus->AddAdapter();
    pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(1ms, pClock));
    auto pTrace = std::make_shared<CTraceTransport>(pBus, strTrace);
    CUsbController controller(pTrace, depth);
    controller.Open();
    pAdapter->ClearLog();

    std::vector<unsigned char> bytes(kCount);
    for (unsigned i = 0; i < kCount; ++i)
        bytes[i] = static_cast<unsigned char>(i + 1);
    pBus->ArmFault(fault, at);
    bool bThrown = false;
    try {
        controller.WriteMemoryBytes(0x8000, bytes.data(), kCount);
    } catch (const CUsbException&) {
        bThrown = true;
    }
    const bool bFails = !status.isEmpty();
    QCOMPARE(bThrown, bFails);
    QCOMPARE(controller.IsLatched(), bFails);

    // Exactly the commands before the failed one reached the drive, in order.
    const unsigned nDone = bFails ? at - 1 : kCount;
    const auto commands = pAdapter->Commands();
    QCOMPARE(commands.size(), std::size_t(nDone));
    for (unsigned i = 0; i < nDone; ++i)
        QCOMPARE(commands[i].nParam[0], 0x8000u + i);
    QCOMPARE(pAdapter->DriveBytes(0x8000, nDone), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + nDone));
    QCOMPARE(pAdapter->DriveByte(0x8000 + nDone), std::uint8_t(0));

    // The trace reports the completed ones and the failed one, none after it.
    const QStringList lines = OutLines(strTrace);
    QCOMPARE(lines.size(), qsizetype(bFails ? at : kCount));
    if (bFails) {
        QVERIFY2(lines.last().startsWith(QStringLiteral("out 24 0 ") + status), qPrintable(lines.last()));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(lines[i].startsWith(QStringLiteral("out 24 24 00000000 ")));

        // Latched: nothing more crosses the bus.
        const std::uint32_t nTransfers = pBus->TransferCount();
        QVERIFY_THROWS_EXCEPTION(CUsbException, controller.WriteMemoryBytes(0x9000, bytes.data(), 10));
        QVERIFY_THROWS_EXCEPTION(CUsbException, controller.WriteMemory(0x9000, 1, 1));
        QCOMPARE(pBus->TransferCount(), nTransfers);
    }
}

// The external RAM window read as a download reads it, counted in the frame model: the
// preamble's frame, then per chunk three sequences of two blocks (7 frames each, 3 packets
// spare) and the chunk's short last block (27 packets, 2 frames): 231 frames for a wire
// limit of 219.
void TestQueuedWrites::rangeReadFrames()
{
    auto pClock = std::make_shared<CFakeClock>();
    auto pBus = std::make_shared<CSimBus>();
    auto pAdapter = pBus->AddAdapter();
    pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(1ms, pClock));
    auto pController = std::make_shared<CUsbController>(pBus, USB_QUEUE_DEPTH_DEFAULT);
    pController->Open();
    auto pLink = std::make_shared<CSharedController>();
    pLink->Exchange(pController);
    std::vector<std::uint8_t> pattern(0x40000);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 13 + 5);
    pAdapter->SetDriveBytes(0x400000, pattern);

    CRoutedSink sink(nullptr);
    const SRangeRead read = ReadDriveRange(CCancelToken(), sink, pLink, 0x400000, 0x40000);
    pLink->Reset();
    QVERIFY(read.bWhole);
    QVERIFY(read.bytes == pattern);
    QCOMPARE(pClock->Now(), std::chrono::nanoseconds(231ms));
}

void TestQueuedWrites::sequenceFailure_data()
{
    QTest::addColumn<ESimFault>("fault");
    QTest::addColumn<uint>("at");  // the failing transfer, 1-based, of the sequence below

    // 1, 2 preamble writes; 3, 4 and 5, 6 a two-block read (command, data); 7 command 1002;
    // 8 a write; 9, 10 a read; 11 a write.
    QTest::newRow("OUT, first") << ESimFault::Fail << 1u;
    QTest::newRow("read command") << ESimFault::Timeout << 3u;
    QTest::newRow("IN, first block") << ESimFault::Fail << 4u;
    QTest::newRow("IN, second block short") << ESimFault::ShortRead << 6u;
    QTest::newRow("OUT, write behind the reads") << ESimFault::Fail << 7u;
    QTest::newRow("OUT, unplug mid-way") << ESimFault::Unplug << 8u;
    QTest::newRow("IN, last read times out") << ESimFault::Timeout << 10u;
    QTest::newRow("OUT, last") << ESimFault::Fail << 11u;
}

// A mixed sequence failing at each position: queued 32 deep it leaves exactly what one
// transfer at a time leaves (the same trace, the same commands at the drive, the same
// exception), latches, and no command after the failed transfer reaches the drive.
void TestQueuedWrites::sequenceFailure()
{
    QFETCH(ESimFault, fault);
    QFETCH(uint, at);

    QTemporaryDir dir;
    QByteArray traces[2];
    std::vector<std::uint32_t> codes[2];
    USBSTATUS statuses[2] = {};
    for (const uint nDepth : {32u, 1u}) {
        const int k = nDepth == 1;
        const QString strTrace = dir.filePath(QStringLiteral("trace%1.txt").arg(nDepth));
        auto pBus = std::make_shared<CSimBus>();
        auto pAdapter = pBus->AddAdapter();
        pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(1ms, std::make_shared<CFakeClock>()));
        CUsbController controller(std::make_shared<CTraceTransport>(pBus, strTrace), nDepth);
        controller.Open();
        pAdapter->ClearLog();
        const std::uint32_t nBefore = pBus->TransferCount();

        std::vector<unsigned char> block(8192 + 16);
        CCommandSequence sequence;
        sequence.Write(0x82B6, 0, 1);
        sequence.Write(0x82B7, 0, 1);
        sequence.Read(0x80000, block.data(), 8192);
        sequence.Command1002();
        sequence.Write(0x8000, 0x11, 1);
        sequence.Read(0x80000, block.data() + 8192, 16);
        sequence.Write(0x8001, 0x22, 1);
        QCOMPARE(sequence.TransferCount(), 11u);
        pBus->ArmFault(fault, at);
        std::uint32_t nStepsDone = 99;
        try {
            controller.RunSequence(sequence, nStepsDone);
            QFAIL("no failure");
        } catch (const CUsbException& e) {
            statuses[k] = e.Status();
        }
        QVERIFY(controller.IsLatched());
        QCOMPARE(pBus->TransferCount() - nBefore, at);

        // Every command before the failed transfer reached the drive, none after it.
        const std::vector<SSimCommand> commands = pAdapter->Commands();
        const uint nOutBefore = std::array<uint, 12>{0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7}[at];
        QCOMPARE(commands.size(), std::size_t(nOutBefore));
        const uint nStepsBefore = std::array<uint, 12>{0, 0, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7}[at];
        QCOMPARE(nStepsDone, nStepsBefore);
        QCOMPARE(pAdapter->DriveByte(0x8000), std::uint8_t(at > 8 ? 0x11 : 0));
        QCOMPARE(pAdapter->DriveByte(0x8001), std::uint8_t(0));
        for (const SSimCommand& c : commands)
            codes[k].push_back(c.nCode);

        const std::uint32_t nTransfers = pBus->TransferCount();
        QVERIFY_THROWS_EXCEPTION(CUsbException, controller.RunSequence(sequence));
        QCOMPARE(pBus->TransferCount(), nTransfers);
        QFile file(strTrace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        traces[k] = file.readAll();
    }
    QCOMPARE(statuses[0], statuses[1]);
    QCOMPARE(codes[0], codes[1]);
    QCOMPARE(traces[0], traces[1]);
}

// A clock that runs a hook the first time the model sleeps.
class CHookClock : public CFakeClock
{
public:
    explicit CHookClock(std::function<void()> hook) : m_hook(std::move(hook)) {}
    void SleepUntil(std::chrono::nanoseconds t) override
    {
        if (auto hook = std::exchange(m_hook, nullptr))
            hook();
        CFakeClock::SleepUntil(t);
    }

private:
    std::function<void()> m_hook;
};

// Another thread asking for the link during a window gets it when that window ends: not
// before (inside the window), and not only when the whole call ends.
void TestQueuedWrites::windowHoldsTheLinkOnce()
{
    auto pBus = std::make_shared<CSimBus>();
    auto pAdapter = pBus->AddAdapter();
    CUsbController controller(pBus, 32);
    controller.Open();
    pAdapter->ClearLog();
    QCOMPARE(controller.WriteWindow(), ADAPTER_WRITE_WINDOW);

    std::thread reader;
    std::atomic<bool> bAsking{false};
    // In the first window's first transfer, the reader asks for the link and is left time to
    // queue up behind the writer.
    auto pClock = std::make_shared<CHookClock>([&] {
        reader = std::thread([&] {
            bAsking = true;
            std::uint8_t b = 0;
            controller.ReadMemory(0x8000, &b, 1);
        });
        while (!bAsking.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms);
    });
    pBus->SetFullSpeedLink(std::make_shared<CSimFullSpeedLink>(1ms, pClock));

    const std::vector<unsigned char> bytes(3 * ADAPTER_WRITE_WINDOW, 0x11);
    controller.WriteMemoryBytes(0x8000, bytes.data(), static_cast<unsigned>(bytes.size()));
    reader.join();

    const auto commands = pAdapter->Commands();
    QCOMPARE(commands.size(), bytes.size() + 1);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::uint32_t nExpected = i == ADAPTER_WRITE_WINDOW ? ADAPTER_CMD_READ_MEMORY : ADAPTER_CMD_WRITE_MEMORY;
        QCOMPARE(commands[i].nCode, nExpected);
    }
}

// When a queued run stops waiting: a transfer's time counts from the moment it becomes the
// oldest in flight, and failing event handling is given a bounded number of rounds.
void TestQueuedWrites::runWatch()
{
    const CQueuedRunWatch::Clock::time_point t0;
    CQueuedRunWatch watch(3000ms, t0);
    QVERIFY(!watch.IsOldestOverdue(t0 + 2999ms));
    QCOMPARE(watch.NextWait(t0 + 2950ms), 50ms);
    QCOMPARE(watch.NextWait(t0), CQueuedRunWatch::MAX_WAIT);
    QVERIFY(watch.IsOldestOverdue(t0 + 3000ms));
    // The first completes just in time; the next, submitted with it, has its whole time from then.
    watch.OldestCompleted(t0 + 2990ms);
    QVERIFY(!watch.IsOldestOverdue(t0 + 5989ms));
    QVERIFY(watch.IsOldestOverdue(t0 + 5990ms));
    QCOMPARE(watch.NextWait(t0 + 6000ms), 0ms);

    CQueuedRunWatch unlimited(0ms, t0);
    QVERIFY(!unlimited.IsOldestOverdue(t0 + std::chrono::hours(1)));
    QCOMPARE(unlimited.NextWait(t0 + std::chrono::hours(1)), CQueuedRunWatch::MAX_WAIT);

    for (int i = 0; i < CQueuedRunWatch::MAX_EVENT_FAILURES; ++i)
        QCOMPARE(watch.EventsFailed(), CQueuedRunWatch::EEventsFailed::Retry);
    QCOMPARE(watch.EventsFailed(), CQueuedRunWatch::EEventsFailed::GiveUp);
}

QTEST_GUILESS_MAIN(TestQueuedWrites)
#include "tst_QueuedWrites.moc"
