// The libusb back end end to end: libusb's Linux back end against an emulated adapter whose
// usbfs requests are answered by the simulated adapter.

#include "tests/cli/CliProcess.h"
#include "tests/usb/UsbTestbed.h"
#include "usb/CommandSequence.h"
#include "usb/LibusbTransport.h"
#include "usb/QueuedRunWatch.h"
#include "usb/TraceTransport.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace std::chrono_literals;

namespace {

constexpr int kAdapterDevNum = 2;
constexpr int kOtherDevNum = 3;


QList<QByteArray> OutLines(const QString& strPath)
{
    QFile file(strPath);
    QList<QByteArray> lines;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("out "))
                lines << line;
        }
    }
    return lines;
}

std::vector<unsigned char> Bytes(unsigned nCount)
{
    std::vector<unsigned char> bytes(nCount);
    for (unsigned i = 0; i < nCount; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

int AdapterIndex(IUsbTransport& transport)
{
    const std::vector<SUsbDeviceInfo> devices = transport.ListDevices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].nVendorId == AdapterVendorId() && devices[i].nProductId == AdapterProductId())
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

class TestLibusbTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsEveryDevice();
    void openFindsAdapterAndClaimsItsInterface();
    void adapterHeldElsewhereIsNeverReset();
    void commandGoesOutAndAnswerComesIn();
    void overlongAnswerIsAcceptedAsOverflow();
    void shortAnswerFailsAndLatches();
    void timeOutIsReportedAndLatches();
    void queuedWritesGoOutInOrder();
    void queuedFailureCancelsTheRest_data();
    void queuedFailureCancelsTheRest();
    void queuedTransferTimesOutOnlyOnceOldest();
    void queuedRunGivesUpWhenEventsKeepFailing();
    void mixedRunGoesOutInOrder();
    void mixedRunFailure_data();
    void mixedRunFailure();

private:
    std::shared_ptr<CSimAdapter> m_pSim;
    CUrbAdapter* m_pAdapter = nullptr;
    CUrbAdapter* m_pOther = nullptr;
    std::shared_ptr<CLibusbTransport> m_pTransport;
};

void TestLibusbTransport::initTestCase()
{
    m_pSim = std::make_shared<CSimAdapter>();
    // Another device first, so the adapter does not have to be the only one probed.
    m_pOther = &Testbed().AddDevice(kOtherDevNum, 0x046D, 0xC077, nullptr);
    m_pAdapter = &Testbed().AddDevice(kAdapterDevNum, AdapterVendorId(), AdapterProductId(), m_pSim);
    m_pTransport = std::make_shared<CLibusbTransport>();
    QVERIFY(m_pTransport->IsInitialised());
}

void TestLibusbTransport::cleanupTestCase()
{
    m_pTransport.reset();  // libusb_exit before the testbed goes
}

void TestLibusbTransport::listsEveryDevice()
{
    const std::vector<SUsbDeviceInfo> devices = m_pTransport->ListDevices();
    QCOMPARE(devices.size(), std::size_t(2));
    bool bSawAdapter = false, bSawOther = false;
    for (const SUsbDeviceInfo& info : devices) {
        QCOMPARE(info.nBus, std::uint8_t(1));
        QCOMPARE(info.openStatus, USB_STATUS_SUCCESS);
        if (info.nVendorId == AdapterVendorId() && info.nProductId == AdapterProductId()) {
            QCOMPARE(info.nAddress, std::uint8_t(kAdapterDevNum));
            bSawAdapter = true;
        } else if (info.nVendorId == 0x046D && info.nProductId == 0xC077) {
            QCOMPARE(info.nAddress, std::uint8_t(kOtherDevNum));
            bSawOther = true;
        }
    }
    QVERIFY(bSawAdapter);
    QVERIFY(bSawOther);
}

void TestLibusbTransport::openFindsAdapterAndClaimsItsInterface()
{
    const int nAdapterIndex = AdapterIndex(*m_pTransport);  // opens every device to list it
    m_pAdapter->ClearLog();
    m_pOther->ClearLog();
    {
        CUsbController controller(m_pTransport);
        controller.Open();
        QVERIFY(controller.IsOpen());
        QCOMPARE(int(controller.Instance()), nAdapterIndex);

        // The device handle and both pipes share one open of the device.
        QCOMPARE(m_pAdapter->Opens(), 1);
        QCOMPARE(m_pAdapter->Resets(), 1);
        QCOMPARE(m_pAdapter->ClaimedInterfaces(), std::set<unsigned>{0});
        const std::vector<std::pair<unsigned, unsigned>> settings = m_pAdapter->InterfaceSettings();
        QCOMPARE(settings.size(), std::size_t(1));
        QCOMPARE(settings[0], std::make_pair(0u, 0u));
        QCOMPARE(m_pAdapter->ConfigurationsSet(), 0);  // configuration 1 is active already
        // The interface is ours before the reset, and stays ours across it.
        const std::vector<std::string> requests = m_pAdapter->InterfaceRequests();
        const auto itReset = std::find(requests.begin(), requests.end(), "reset");
        QVERIFY(itReset != requests.end());
        QVERIFY(std::find(requests.begin(), itReset, "claim 0") != itReset);
        // The other device may have been opened to be probed, never configured.
        QVERIFY(m_pOther->ClaimedInterfaces().empty());
        QCOMPARE(m_pOther->Resets(), 0);

        controller.Close();
        QVERIFY(m_pAdapter->ClaimedInterfaces().empty());
    }
    // A new controller can take the adapter again.
    CUsbController again(m_pTransport);
    again.Open();
    QVERIFY(again.IsOpen());
}

// Another program holds the adapter's interface: opening fails before anything could
// disturb it, for the controller and for palomir-cli run as a user would under the same
// emulated device.
void TestLibusbTransport::adapterHeldElsewhereIsNeverReset()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath("trace.txt");
    m_pAdapter->ClearLog();
    m_pAdapter->SetClaimBusy(true);
    USBSTATUS status = USB_STATUS_SUCCESS;
    bool bLatched = false;
    {
        CUsbController controller(m_pTransport);
        try {
            controller.Open();
        } catch (const CUsbException& e) {
            status = e.Status();
        }
        bLatched = controller.IsLatched() && !controller.IsOpen();
    }
    const SRun run = RunProcess(QStringLiteral(PALOMIR_CLI),
                                {QStringLiteral("--trace"), strTrace, QStringLiteral("read"), QStringLiteral("0x80000"),
                                 QStringLiteral("16")},
                                CliEnvironment());
    m_pAdapter->SetClaimBusy(false);

    QCOMPARE(status, USB_STATUS_BUSY);
    QVERIFY(bLatched);
    QCOMPARE(run.nExit, 1);
    QCOMPARE(run.strErr, QStringLiteral("adapter in use by another program\nUsb error: the adapter is in use by another program\n"));
    QVERIFY(run.strOut.isEmpty());
    QCOMPARE(m_pAdapter->Resets(), 0);
    QVERIFY(m_pAdapter->ClaimedInterfaces().empty());
    QFile file(strTrace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray trace = file.readAll();
    QVERIFY2(trace.contains("configure e0001003\n"), trace.constData());
    QVERIFY2(!trace.contains("reset"), trace.constData());
}

void TestLibusbTransport::commandGoesOutAndAnswerComesIn()
{
    CUsbController controller(m_pTransport);
    controller.Open();
    m_pSim->ClearLog();
    m_pAdapter->ClearLog();

    controller.WriteMemory(0x8123, 0x5A, 1);
    const std::vector<SSimCommand> commands = m_pSim->Commands();
    QCOMPARE(commands.size(), std::size_t(1));
    QCOMPARE(commands[0].nCode, ADAPTER_CMD_WRITE_MEMORY);
    QCOMPARE(commands[0].nParam[0], 0x8123u);
    QCOMPARE(commands[0].nParam[1], 0x5Au);
    QCOMPARE(commands[0].nParam[2], 1u);
    QCOMPARE(m_pSim->DriveByte(0x8123), std::uint8_t(0x5A));

    // A full block and a remainder, each answered on the IN endpoint.
    std::vector<unsigned char> buffer(4100, 0);
    controller.ReadMemory(0x80000, buffer.data(), 4100);
    for (std::uint32_t i = 0; i < 4100; ++i) {
        if (buffer[i] != CSimAdapter::InitialRomByte(0x80000 + i))
            QFAIL(qPrintable(QStringLiteral("byte %1 differs").arg(i)));
    }
    const std::vector<SUrbRecord> urbs = m_pAdapter->Urbs();
    QCOMPARE(urbs.size(), std::size_t(5));
    const std::pair<int, int> expected[] = {{0x0E, 24}, {0x0E, 24}, {0x8F, 4096}, {0x0E, 24}, {0x8F, 4}};
    for (std::size_t i = 0; i < urbs.size(); ++i)
        QCOMPARE(std::make_pair(int(urbs[i].nEndpoint), urbs[i].nLength), expected[i]);
    QVERIFY(!controller.IsLatched());
}

void TestLibusbTransport::overlongAnswerIsAcceptedAsOverflow()
{
    CUsbController controller(m_pTransport);
    controller.Open();

    // The adapter is asked for 32 bytes but the host reads only 16.
    controller.SendCommand(ADAPTER_CMD_READ_MEMORY, 0x80000, 32);
    unsigned char buffer[24];
    std::memset(buffer, 0xAA, sizeof buffer);
    QCOMPARE(controller.ReceiveBlock(buffer, 16), USB_STATUS_OVERFLOW);
    for (std::uint32_t i = 0; i < 16; ++i)
        QCOMPARE(buffer[i], CSimAdapter::InitialRomByte(0x80000 + i));
    for (std::uint32_t i = 16; i < sizeof buffer; ++i)
        QCOMPARE(buffer[i], static_cast<unsigned char>(0xAA));
    QVERIFY(!controller.IsLatched());

    unsigned char next[4] = {};
    controller.ReadMemory(0x80100, next, 4);
    QCOMPARE(next[3], CSimAdapter::InitialRomByte(0x80103));
}

// The adapter sends fewer bytes than the host asks for: libusb completes the transfer short
// and successfully; the controller fails it, as it does the simulator's short read.
void TestLibusbTransport::shortAnswerFailsAndLatches()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath("trace.txt");
    CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace));
    controller.Open();

    controller.SendCommand(ADAPTER_CMD_READ_MEMORY, 0x80000, 8);
    unsigned char buffer[16] = {};
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.ReceiveBlock(buffer, sizeof buffer));
    QVERIFY(controller.IsLatched());

    QFile file(strTrace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[lines.size() - 2], QByteArray("in 16 8 00000000"));

    m_pSim->ClearLog();
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.Command1002());
    QVERIFY(m_pSim->Commands().empty());
}

void TestLibusbTransport::timeOutIsReportedAndLatches()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath("trace.txt");
    CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace));
    controller.Open();
    m_pSim->ClearLog();

    // Nothing was asked for, so the adapter never answers: the read runs out after 3 s.
    unsigned char buffer[8] = {};
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.ReceiveBlock(buffer, sizeof buffer));
    QVERIFY(controller.IsLatched());
    // The cancelled URB was collected before the call returned.
    QCOMPARE(m_pAdapter->UrbsInFlight(), 0);

    QFile file(strTrace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[lines.size() - 2], QByteArray("in 8 0 e000100c"));

    // Latched: refused without traffic.
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.Command1002());
    QVERIFY(m_pSim->Commands().empty());
}

// The same write, queued 32 deep and one at a time: the same transfers reach the device in
// the same order, and the traces agree line for line.
void TestLibusbTransport::queuedWritesGoOutInOrder()
{
    constexpr unsigned kCount = 200;
    const std::vector<unsigned char> bytes = Bytes(kCount);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QByteArray> traces[2];
    for (const std::uint32_t nDepth : {32u, 1u}) {
        const QString strTrace = dir.filePath(QStringLiteral("trace%1.txt").arg(nDepth));
        CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace), nDepth);
        QCOMPARE(controller.QueueDepth(), nDepth);
        controller.Open();
        m_pSim->ClearLog();
        m_pAdapter->ClearLog();

        controller.WriteMemoryBytes(0x9000, bytes.data(), kCount);
        QVERIFY(!controller.IsLatched());
        const std::vector<SSimCommand> commands = m_pSim->Commands();
        QCOMPARE(commands.size(), std::size_t(kCount));
        for (unsigned i = 0; i < kCount; ++i) {
            QCOMPARE(commands[i].nParam[0], 0x9000u + i);
            QCOMPARE(commands[i].nParam[1], unsigned(bytes[i]));
        }
        QCOMPARE(m_pSim->DriveBytes(0x9000, kCount), bytes);
        const std::vector<SUrbRecord> urbs = m_pAdapter->Urbs();
        QCOMPARE(urbs.size(), std::size_t(kCount));
        for (const SUrbRecord& urb : urbs)
            QCOMPARE(std::make_pair(int(urb.nEndpoint), urb.nLength), std::make_pair(0x0E, 24));
        QCOMPARE(m_pAdapter->UrbsInFlight(), 0);
        traces[nDepth == 1] = OutLines(strTrace);
    }
    QCOMPARE(traces[0].size(), qsizetype(kCount));
    QCOMPARE(traces[0], traces[1]);
}

void TestLibusbTransport::queuedFailureCancelsTheRest_data()
{
    QTest::addColumn<int>("at");      // the failing OUT URB, 1-based
    QTest::addColumn<int>("errnum");  // its completion status
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("stall on the first") << 1 << -EPIPE << QByteArray("e0001000");
    QTest::newRow("stall in the first window") << 5 << -EPIPE << QByteArray("e0001000");
    QTest::newRow("device gone in the second window") << 100 << -ESHUTDOWN << QByteArray("e0001001");
    QTest::newRow("protocol error on the last") << 152 << -EPROTO << QByteArray("e0001000");
}

// A transfer fails with others queued behind it, which the device holds back: they are
// cancelled, and the call returns only once every one of them is collected.
void TestLibusbTransport::queuedFailureCancelsTheRest()
{
    QFETCH(int, at);
    QFETCH(int, errnum);
    QFETCH(QByteArray, status);
    constexpr unsigned kCount = 152;
    const std::vector<unsigned char> bytes = Bytes(kCount);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath("trace.txt");
    CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace), 32);
    controller.Open();
    m_pSim->ClearLog();
    m_pAdapter->FailOutUrb(at, errnum);

    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.WriteMemoryBytes(0xA000, bytes.data(), kCount));
    const int nInFlight = m_pAdapter->UrbsInFlight();
    m_pAdapter->FailOutUrb(0, 0);
    QCOMPARE(nInFlight, 0);
    QVERIFY(controller.IsLatched());
    QCOMPARE(m_pSim->Commands().size(), std::size_t(at - 1));
    QCOMPARE(m_pSim->DriveBytes(0xA000, unsigned(at - 1)),
             std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + (at - 1)));

    const QList<QByteArray> lines = OutLines(strTrace);
    QCOMPARE(lines.size(), qsizetype(at));
    QVERIFY2(lines.last().startsWith("out 24 0 " + status + " "), lines.last().constData());

    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.WriteMemory(0xA000, 1, 1));
    QVERIFY(m_pSim->Commands().size() == std::size_t(at - 1));
}

// A slow device completes the queued commands one by one, each well within its time-out
// from the moment it is the oldest, though the later ones wait longer than that since their
// submission; then it stops. Every slow one counts, and the stuck one fails with a time-out
// only after its own whole time as the oldest.
void TestLibusbTransport::queuedTransferTimesOutOnlyOnceOldest()
{
    constexpr unsigned kCount = 30;
    constexpr int kSlow = 16;
    constexpr auto kGap = 220ms;  // the 16th completes 3.5 s after it was queued
    const std::vector<unsigned char> bytes = Bytes(kCount);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath("trace.txt");
    CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace), 32);
    controller.Open();
    m_pSim->ClearLog();

    m_pAdapter->PaceOutUrbs(kSlow, kGap);
    USBSTATUS status = USB_STATUS_SUCCESS;
    try {
        controller.WriteMemoryBytes(0xB000, bytes.data(), kCount);
    } catch (const CUsbException& e) {
        status = e.Status();
    }
    const auto tEnd = std::chrono::steady_clock::now();
    m_pAdapter->PaceOutUrbs(0, 0ms);

    QCOMPARE(status, USB_STATUS_TIMEOUT);
    QVERIFY(controller.IsLatched());
    QCOMPARE(m_pAdapter->UrbsInFlight(), 0);
    QCOMPARE(m_pSim->Commands().size(), std::size_t(kSlow));
    QCOMPARE(m_pSim->DriveBytes(0xB000, kSlow), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kSlow));
    // The stuck one became the oldest when the last slow one completed, or later.
    QVERIFY(tEnd - m_pAdapter->LastPacedCompletion() >= std::chrono::milliseconds(ADAPTER_TIMEOUT_MS));
    const QList<QByteArray> lines = OutLines(strTrace);
    QCOMPARE(lines.size(), qsizetype(kSlow + 1));
    QVERIFY2(lines.last().startsWith("out 24 0 e000100c "), lines.last().constData());
}

// usbfs breaks down under a queued run: collecting completions fails again and again. The
// run gives up after a bounded number of rounds, the link latches, and closing the handle
// lets go of what was left in flight; the adapter opens again afterwards.
void TestLibusbTransport::queuedRunGivesUpWhenEventsKeepFailing()
{
    constexpr int kReapsFailing = 5000;
    const std::vector<unsigned char> bytes = Bytes(40);
    CUsbController controller(m_pTransport, 32);
    controller.Open();

    m_pAdapter->FailReaps(kReapsFailing);
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.WriteMemoryBytes(0xC000, bytes.data(), 40));
    const int nFailedReaps = m_pAdapter->FailedReaps();
    m_pAdapter->FailReaps(0);
    QVERIFY(controller.IsLatched());
    QVERIFY2(nFailedReaps > 0 && nFailedReaps <= CQueuedRunWatch::MAX_EVENT_FAILURES + 1,
             qPrintable(QString::number(nFailedReaps)));

    controller.Close();
    m_pAdapter->DropUrbs();
    CUsbController again(m_pTransport);
    again.Open();
    again.WriteMemory(0xC000, 0x77, 1);
    QCOMPARE(m_pSim->DriveByte(0xC000), std::uint8_t(0x77));
}

namespace {

// Transfers: 1, 2 preamble writes; 3, 4 and 5, 6 a two-block read; 7 command 1002; 8 a write;
// 9, 10 a read of 16 bytes; 11 a write.
void FillMixedSequence(CCommandSequence& sequence, std::vector<unsigned char>& buffer)
{
    buffer.assign(8192 + 16, 0);
    sequence.Write(0x82BE, 0, 1);
    sequence.Write(0x82B6, 0, 1);
    sequence.Read(0x80000, buffer.data(), 8192);
    sequence.Command1002();
    sequence.Write(0xD000, 0x11, 1);
    sequence.Read(0x80100, buffer.data() + 8192, 16);
    sequence.Write(0xD001, 0x22, 1);
}

QList<QByteArray> TransferLines(const QString& strPath)
{
    QFile file(strPath);
    QList<QByteArray> lines;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("out ") || line.startsWith("in "))
                lines << line;
        }
    }
    return lines;
}

} // namespace

// A mixed sequence queued 32 deep and one at a time: the same URBs in the same order, the
// same bytes read, the same trace.
void TestLibusbTransport::mixedRunGoesOutInOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QByteArray> traces[2];
    for (const std::uint32_t nDepth : {32u, 1u}) {
        const QString strTrace = dir.filePath(QStringLiteral("mixed%1.txt").arg(nDepth));
        CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace), nDepth);
        controller.Open();
        m_pSim->ClearLog();
        m_pAdapter->ClearLog();

        CCommandSequence sequence;
        std::vector<unsigned char> buffer;
        FillMixedSequence(sequence, buffer);
        controller.RunSequence(sequence);
        QVERIFY(!controller.IsLatched());
        for (std::uint32_t i = 0; i < 8192; ++i) {
            if (buffer[i] != CSimAdapter::InitialRomByte(0x80000 + i))
                QFAIL(qPrintable(QStringLiteral("byte %1 differs").arg(i)));
        }
        for (std::uint32_t i = 0; i < 16; ++i)
            QCOMPARE(buffer[8192 + i], CSimAdapter::InitialRomByte(0x80100 + i));
        QCOMPARE(m_pSim->DriveByte(0xD000), std::uint8_t(0x11));
        QCOMPARE(m_pSim->DriveByte(0xD001), std::uint8_t(0x22));
        const std::vector<SUrbRecord> urbs = m_pAdapter->Urbs();
        const std::pair<int, int> expected[] = {{0x0E, 24}, {0x0E, 24}, {0x0E, 24}, {0x8F, 4096}, {0x0E, 24}, {0x8F, 4096},
                                                {0x0E, 24}, {0x0E, 24}, {0x0E, 24}, {0x8F, 16},   {0x0E, 24}};
        QCOMPARE(urbs.size(), std::size(expected));
        for (std::size_t i = 0; i < urbs.size(); ++i)
            QCOMPARE(std::make_pair(int(urbs[i].nEndpoint), urbs[i].nLength), expected[i]);
        QCOMPARE(m_pAdapter->UrbsInFlight(), 0);
        traces[nDepth == 1] = TransferLines(strTrace);
    }
    QCOMPARE(traces[0].size(), qsizetype(11));
    QCOMPARE(traces[0], traces[1]);
}

void TestLibusbTransport::mixedRunFailure_data()
{
    QTest::addColumn<bool>("in");     // the failing URB is an IN one
    QTest::addColumn<int>("at");      // which of its endpoint's URBs, 1-based
    QTest::addColumn<int>("transfer");  // which transfer of the sequence that is, 1-based
    QTest::addColumn<int>("errnum");

    QTest::newRow("OUT, first: stall") << false << 1 << 1 << -EPIPE;
    QTest::newRow("OUT, command 1002 behind the reads: device gone") << false << 5 << 7 << -ESHUTDOWN;
    QTest::newRow("OUT, last: protocol error") << false << 8 << 11 << -EPROTO;
    QTest::newRow("IN, first block: stall") << true << 1 << 4 << -EPIPE;
    QTest::newRow("IN, second block: protocol error") << true << 2 << 6 << -EPROTO;
    QTest::newRow("IN, last: device gone") << true << 3 << 10 << -ESHUTDOWN;
}

// A transfer of a queued mixed run fails: the link latches, every URB is collected before the
// call returns, the trace ends at the failed transfer, and no write after it reaches the
// drive (a read command already on its way may).
void TestLibusbTransport::mixedRunFailure()
{
    QFETCH(bool, in);
    QFETCH(int, at);
    QFETCH(int, transfer);
    QFETCH(int, errnum);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strTrace = dir.filePath("trace.txt");
    CUsbController controller(std::make_shared<CTraceTransport>(m_pTransport, strTrace), 32);
    controller.Open();
    m_pSim->ClearLog();
    m_pSim->SetDriveBytes(0xD000, {0, 0});
    if (in)
        m_pAdapter->FailInUrb(at, errnum);
    else
        m_pAdapter->FailOutUrb(at, errnum);

    CCommandSequence sequence;
    std::vector<unsigned char> buffer;
    FillMixedSequence(sequence, buffer);
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.RunSequence(sequence));
    const int nInFlight = m_pAdapter->UrbsInFlight();
    m_pAdapter->FailOutUrb(0, 0);
    m_pAdapter->FailInUrb(0, 0);
    QCOMPARE(nInFlight, 0);
    QVERIFY(controller.IsLatched());

    // The commands of the transfers before the failed one, in order; after it at most read
    // commands.
    const std::uint32_t codes[] = {ADAPTER_CMD_WRITE_MEMORY, ADAPTER_CMD_WRITE_MEMORY, ADAPTER_CMD_READ_MEMORY, 0,
                                   ADAPTER_CMD_READ_MEMORY,  0, ADAPTER_CMD_1002, ADAPTER_CMD_WRITE_MEMORY,
                                   ADAPTER_CMD_READ_MEMORY,  0, ADAPTER_CMD_WRITE_MEMORY};
    std::vector<std::uint32_t> before;
    for (int i = 0; i + 1 < transfer; ++i) {
        if (codes[i] != 0)
            before.push_back(codes[i]);
    }
    const std::vector<SSimCommand> commands = m_pSim->Commands();
    QVERIFY(commands.size() >= before.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i < before.size())
            QCOMPARE(commands[i].nCode, before[i]);
        else
            QCOMPARE(commands[i].nCode, ADAPTER_CMD_READ_MEMORY);
    }
    QCOMPARE(m_pSim->DriveByte(0xD000), std::uint8_t(transfer > 8 ? 0x11 : 0));
    QCOMPARE(m_pSim->DriveByte(0xD001), std::uint8_t(0));

    const QList<QByteArray> lines = TransferLines(strTrace);
    QCOMPARE(lines.size(), qsizetype(transfer));
    QVERIFY2(lines.last().startsWith(in ? "in " : "out "), lines.last().constData());
    QVERIFY2(!lines.last().contains(" 00000000"), lines.last().constData());

    m_pSim->ClearLog();
    QVERIFY_THROWS_EXCEPTION(CUsbException, controller.RunSequence(sequence));
    QVERIFY(m_pSim->Commands().empty());
    std::vector<std::uint8_t> stale(m_pSim->PendingIn());
    std::uint32_t nStale = 0;
    m_pSim->HandleIn(stale.data(), static_cast<std::uint32_t>(stale.size()), nStale);
}

PALOMIR_USB_TESTBED_MAIN(TestLibusbTransport)

#include "tst_LibusbTransport.moc"
