/*
 * Drives CUsbController against a simulated adapter, from the index probe through commands and
 * split transfers to the latch that a failure sets. Most tests build an SRig, where the controller
 * talks to a recording transport that logs each handle operation and passes it on to the simulated
 * bus. Results are read from both ends: the recorder holds the order of calls across the handles,
 * the simulated adapter the commands, transfer sizes and memory it ended up with. Faults are armed
 * on the bus or set in the recorder before the call under test. SRig::Opened clears what the
 * opening logged, so that expectations start at the test's own traffic.
 */
#include "sim/SimBus.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Lets QTest::addColumn and QFETCH carry the fault as a typed column.
Q_DECLARE_METATYPE(ESimFault)

using ControllerOp = std::function<void(CUsbController&)>;
// Lets a data row hold the operation itself, as a lambda that takes the controller.
Q_DECLARE_METATYPE(ControllerOp)

namespace {

// Wraps the simulated bus and logs every handle operation with the handle's role, so the
// order of opens, descriptor reads and closes across the device and the two pipes shows.
// The controller creates its device handle first, then the OUT and the IN pipe.
class CRecordingTransport : public IUsbTransport
{
public:
    explicit CRecordingTransport(std::shared_ptr<IUsbTransport> pInner) : m_pInner(std::move(pInner)) {}

    HDEVLIST CreateDeviceList() override
    {
        Log(QStringLiteral("list"));
        return m_pInner->CreateDeviceList();
    }
    void DestroyDeviceList(HDEVLIST hList) override
    {
        Log(QStringLiteral("unlist"));
        m_pInner->DestroyDeviceList(hList);
    }
    // Defined below CRecordingHandle, as it needs that class complete.
    std::unique_ptr<IUsbHandle> CreateHandle() override;
    // Passed on without a log entry, so it does not show in the expected sequences.
    std::vector<SUsbDeviceInfo> ListDevices() override { return m_pInner->ListDevices(); }

    // Locked because handles may log from several threads, as in the concurrent read test.
    void Log(const QString& str)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log << str;
    }
    // Returns the log and empties it under one lock, so no entry can slip in between and be lost.
    QStringList TakeLog()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_log, {});
    }
    // Leaves the log in place, so that one run can be asked several questions. The match is
    // anchored at the start: a plain search for "in" would also find "out unbind".
    QStringList Filter(const QString& strPrefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(strPrefix)));
    }

    // A transport bug: writes report success having moved nothing.
    std::atomic<bool> m_bWritesMoveNothing{false};
    // The nth write from the start (1-based) moves only the first m_nShortWriteMoves bytes.
    std::atomic<int> m_nShortWriteAt{0};
    std::atomic<std::uint32_t> m_nShortWriteMoves{0};
    // Counts the writes on all handles together and is compared with m_nShortWriteAt. A test that
    // wants the nth write of one operation sets it to 0 first.
    std::atomic<int> m_nWrites{0};
    QByteArray m_outData;  // every byte written, in order

private:
    std::shared_ptr<IUsbTransport> m_pInner;
    mutable std::mutex m_mutex;
    QStringList m_log;
    // Handles made so far, which picks the next one's role. It is not reset, so a second
    // controller on the same recorder gets h3 and up instead of dev, out and in.
    int m_nHandles = 0;
    friend class CRecordingHandle;
};

// Reduces the status to ok or fail, so the expected logs show the course of calls and not
// particular codes. Tests that care about the code read it from the exception.
QString Status(USBSTATUS s)
{
    return s == USB_STATUS_SUCCESS ? QStringLiteral("ok") : QStringLiteral("fail");
}

// Forwards each call to the wrapped handle and logs it under its role. It keeps a plain reference
// to the recorder, which must therefore outlive it.
class CRecordingHandle : public IUsbHandle
{
public:
    CRecordingHandle(CRecordingTransport& owner, std::unique_ptr<IUsbHandle> pInner, QString strRole)
        : m_owner(owner), m_pInner(std::move(pInner)), m_strRole(std::move(strRole))
    {
    }

    USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) override
    {
        // Operations whose status is logged are forwarded first. The others, such as the close,
        // are logged before they are passed on.
        const USBSTATUS s = m_pInner->OpenInstance(nIndex, hList);
        Log(QStringLiteral("open %1 %2").arg(nIndex).arg(Status(s)));
        return s;
    }
    void CloseInstance() override
    {
        Log(QStringLiteral("close"));
        m_pInner->CloseInstance();
    }
    bool IsInstanceOpen() const override { return m_pInner->IsInstanceOpen(); }
    USBSTATUS QueryDeviceDescriptor(std::uint8_t d[USB_DEVICE_DESCRIPTOR_SIZE]) override
    {
        const USBSTATUS s = m_pInner->QueryDeviceDescriptor(d);
        Log(QStringLiteral("descriptor %1").arg(Status(s)));
        return s;
    }
    USBSTATUS RequestReset() override
    {
        Log(QStringLiteral("reset"));
        return m_pInner->RequestReset();
    }
    USBSTATUS Configure(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) override
    {
        const USBSTATUS s = m_pInner->Configure(a, b, c, d);
        Log(QStringLiteral("configure %1 %2 %3 %4 %5").arg(a).arg(b).arg(c).arg(d).arg(Status(s)));
        return s;
    }
    USBSTATUS Unconfigure() override
    {
        Log(QStringLiteral("unconfigure"));
        return m_pInner->Unconfigure();
    }
    USBSTATUS BindEndpoint(std::uint8_t nEndpoint) override
    {
        const USBSTATUS s = m_pInner->BindEndpoint(nEndpoint);
        Log(QStringLiteral("bind %1 %2").arg(nEndpoint, 2, 16, QLatin1Char('0')).arg(Status(s)));
        return s;
    }
    USBSTATUS UnbindEndpoint() override
    {
        Log(QStringLiteral("unbind"));
        return m_pInner->UnbindEndpoint();
    }
    USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t nTimeoutMs) override
    {
        // nLength goes in as the size asked for and comes out as the size moved, so the request is
        // kept for the log.
        const std::uint32_t nAsked = nLength;
        if (m_owner.m_bWritesMoveNothing) {
            nLength = 0;
            Log(QStringLiteral("write %1 moved 0").arg(nAsked));
            // Fails after a few so that a controller that retries shows up in the log
            // instead of hanging the test.
            return ++m_nEmptyWrites < 3 ? USB_STATUS_SUCCESS : USB_STATUS_FAILURE;
        }
        // The count is raised before the comparison, so the first write is 1 and an
        // m_nShortWriteAt of 0 matches none.
        const bool bShort = ++m_owner.m_nWrites == m_owner.m_nShortWriteAt;
        // Shortens the request itself, so the adapter really receives just these bytes while the
        // controller sees a successful transfer that moved less than it asked for.
        if (bShort)
            nLength = std::min(nLength, m_owner.m_nShortWriteMoves.load());
        const USBSTATUS s = m_pInner->BulkWrite(pData, nLength, nTimeoutMs);
        // Appends what moved, not what was asked for. After a short write that is continued, the
        // collected bytes still form the stream the adapter saw.
        m_owner.m_outData.append(static_cast<const char*>(pData), nLength);
        Log(bShort ? QStringLiteral("write %1 moved %2").arg(nAsked).arg(nLength) : QStringLiteral("write %1").arg(nAsked));
        return s;
    }
    USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs) override
    {
        const std::uint32_t nAsked = nLength;
        const USBSTATUS s = m_pInner->BulkRead(pBuffer, nLength, nTimeoutMs);
        Log(QStringLiteral("read %1").arg(nAsked));
        return s;
    }

private:
    void Log(const QString& str) { m_owner.Log(m_strRole + QLatin1Char(' ') + str); }

    CRecordingTransport& m_owner;
    std::unique_ptr<IUsbHandle> m_pInner;
    QString m_strRole;
    // Counted per handle, and used to end a run of empty writes with a failure at the third.
    int m_nEmptyWrites = 0;
};

std::unique_ptr<IUsbHandle> CRecordingTransport::CreateHandle()
{
    static const char* const s_roles[] = {"dev", "out", "in"};
    const int n = m_nHandles++;
    const QString strRole = n < 3 ? QLatin1String(s_roles[n]) : QStringLiteral("h%1").arg(n);
    return std::make_unique<CRecordingHandle>(*this, m_pInner->CreateHandle(), strRole);
}

// A bus, its adapter, the recorder and an (unopened) controller on them.
struct SRig
{
    // The members depend on their order: the recorder is built from the bus. Destruction runs
    // backwards, so the controller and its handles go before the recorder they log to.
    std::shared_ptr<CSimBus> pBus = std::make_shared<CSimBus>();
    std::shared_ptr<CSimAdapter> pAdapter;
    std::shared_ptr<CRecordingTransport> pRec = std::make_shared<CRecordingTransport>(pBus);
    std::unique_ptr<CUsbController> pCtrl;

    // Devices added before the adapter push its index up: with nOthersBefore 3 it sits at index 3.
    // With bAdapter false, pAdapter stays null and must not be used.
    explicit SRig(int nOthersBefore = 0, bool bAdapter = true)
    {
        for (int i = 0; i < nOthersBefore; ++i)
            pBus->AddOtherDevice();
        if (bAdapter)
            pAdapter = pBus->AddAdapter();
        pCtrl = std::make_unique<CUsbController>(pRec);
    }
    // Opened, with the logs of the opening cleared.
    static std::unique_ptr<SRig> Opened()
    {
        // The bus's transfer count is not cleared here and need not be, since opening makes no
        // bulk transfers. Tests can therefore compare TransferCount with numbers counted from
        // their first command.
        auto pRig = std::make_unique<SRig>();
        pRig->pCtrl->Open();
        pRig->pRec->TakeLog();
        pRig->pRec->m_outData.clear();
        pRig->pAdapter->ClearLog();
        return pRig;
    }
};

// Flattens each command to its code and four parameters, so that a whole sequence can be compared
// at once. A 16-byte read at 0x8000 becomes {1001, 0x8000, 16, 0, 0}.
QList<QList<quint32>> Commands(const CSimAdapter& adapter)
{
    QList<QList<quint32>> out;
    for (const SSimCommand& c : adapter.Commands())
        out << QList<quint32>{c.nCode, c.nParam[0], c.nParam[1], c.nParam[2], c.nParam[3]};
    return out;
}

// A firmware-sized image with no two neighbouring blocks alike.
const std::vector<std::uint8_t>& TestImage()
{
    static const std::vector<std::uint8_t> s_image = [] {
        std::vector<std::uint8_t> v(ADAPTER_FIRMWARE_SIZE);
        // The shifted term is what sets blocks apart: 4096 * 13 is a multiple of 256, so i * 13
        // alone would repeat in each 4096-byte block. With i >> 8 added, a byte is 16 higher,
        // modulo 256, than the one 4096 before it.
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
        return v;
    }();
    return s_image;
}

// One entry for each transfer the adapter received, command blocks (24 bytes) and data alike,
// which shows where the controller split.
QList<quint32> OutSizes(const CSimAdapter& adapter)
{
    QList<quint32> out;
    for (std::uint32_t n : adapter.OutTransferSizes())
        out << n;
    return out;
}

} // namespace

// Each test builds its own bus and controller, so a latch or an armed fault in one does not reach
// the next.
class TestUsbController : public QObject
{
    Q_OBJECT

private slots:
    void probeOpensClosesLowerIndexes();
    void probeWithoutAdapterTries128Indexes();
    void probeStopsAtUnreadableDescriptor();
    void adapterHeldElsewhereIsNeverReset();
    void openTwiceClosesFirstAndCloseIsIdempotent();
    void commandBlockOnTheWire();
    void sendBlockSplitsAt4096();
    void readMemorySplitsAt4096();
    void zeroLengthOperations();
    void overflowIsAccepted();
    void shortReadFailsAndLatches_data();
    void shortReadFailsAndLatches();
    void latchRefusesTrafficBeforeAndAfterClose_data();
    void latchRefusesTrafficBeforeAndAfterClose();
    void notOpenRefusesWithoutLatching();
    void flashFirmwareSendsBlocksHighestFirst();
    void writeThatMovesNothingFails();
    void shortWriteFailsACommandNotData_data();
    void shortWriteFailsACommandNotData();
    void concurrentReadsDoNotInterleave();
};

void TestUsbController::probeOpensClosesLowerIndexes()
{
    SRig rig(3);
    rig.pCtrl->Open();
    QVERIFY(rig.pCtrl->IsOpen());
    QCOMPARE(rig.pCtrl->Instance(), 3u);
    // A candidate is closed before the next index is tried, and the matching one stays open. The
    // claim (configure) comes before the reset, so that an adapter held by another program is left
    // alone. Each pipe then opens the same index on its own handle and binds its endpoint, 0e for
    // OUT and 8f for IN; the top bit of the address marks the IN direction.
    const QStringList expected = {
        "list",
        "dev open 0 ok", "dev descriptor ok", "dev close",
        "dev open 1 ok", "dev descriptor ok", "dev close",
        "dev open 2 ok", "dev descriptor ok", "dev close",
        "dev open 3 ok", "dev descriptor ok",
        "dev configure 0 0 0 4096 ok", "dev reset",
        "out open 3 ok", "out bind 0e ok",
        "in open 3 ok", "in bind 8f ok",
    };
    QCOMPARE(rig.pRec->TakeLog(), expected);
}

void TestUsbController::probeWithoutAdapterTries128Indexes()
{
    SRig rig(2, false);
    QVERIFY_THROWS_EXCEPTION(CUsbException, rig.pCtrl->Open());
    QVERIFY(!rig.pCtrl->IsOpen());
    QVERIFY(rig.pCtrl->IsLatched());
    // Just indexes 0 and 1 exist. An open that fails does not end the probe, which goes on through
    // index 127 before Open throws and latches.
    const QStringList opens = rig.pRec->Filter("dev open");
    QCOMPARE(opens.size(), 128);
    QCOMPARE(opens.first(), QStringLiteral("dev open 0 ok"));
    QCOMPARE(opens.at(2), QStringLiteral("dev open 2 fail"));  // past the list's end: tried all the same
    QCOMPARE(opens.last(), QStringLiteral("dev open 127 fail"));
    QVERIFY(rig.pRec->Filter("out").isEmpty());
    QVERIFY(rig.pRec->Filter("in").isEmpty());
}

void TestUsbController::probeStopsAtUnreadableDescriptor()
{
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddOtherDevice();
    // The last argument makes this device's descriptor unreadable. It sits at index 1, between an
    // ordinary device and the adapter at index 2.
    pBus->AddOtherDevice(0x1234, 0x5678, true);
    auto pAdapter = pBus->AddAdapter();
    auto pRec = std::make_shared<CRecordingTransport>(pBus);
    CUsbController ctrl(pRec);
    QVERIFY_THROWS_EXCEPTION(CUsbException, ctrl.Open());
    QVERIFY(ctrl.IsLatched());
    QVERIFY(!ctrl.IsOpen());
    const QStringList log = pRec->TakeLog();
    // An unreadable descriptor ends the probe, unlike an index that fails to open: the adapter at
    // index 2 is not tried, although it would have matched.
    QCOMPARE(log.filter("dev open"), (QStringList{"dev open 0 ok", "dev open 1 ok"}));
    QCOMPARE(log.last(), QStringLiteral("dev descriptor fail"));
    QVERIFY(pAdapter->OutTransferSizes().empty());
}

// Another program holds the adapter's interface: the open fails at the claim, and the
// adapter is neither reset nor bound. Once it is free again, a new controller opens it.
void TestUsbController::adapterHeldElsewhereIsNeverReset()
{
    SRig rig;
    rig.pBus->SetAdapterClaimedElsewhere(true);
    // Caught by hand instead of with the macro, because the status has to be looked at: busy must
    // remain distinguishable from other failures.
    try {
        rig.pCtrl->Open();
        QFAIL("opened an adapter held by another program");
    } catch (const CUsbException& e) {
        QCOMPARE(e.Status(), USB_STATUS_BUSY);
    }
    QVERIFY(rig.pCtrl->IsLatched());
    QVERIFY(!rig.pCtrl->IsOpen());
    const QStringList log = rig.pRec->TakeLog();
    // Configure is the step that claims the interface. As its failure is the last entry, no reset
    // and no pipe opening followed.
    QCOMPARE(log.last(), QStringLiteral("dev configure 0 0 0 4096 fail"));
    QVERIFY(log.filter("reset").isEmpty());

    rig.pBus->SetAdapterClaimedElsewhere(false);
    // The first controller is latched and stays so, hence a new one on the same bus.
    CUsbController again(rig.pRec);
    again.Open();
    QVERIFY(again.IsOpen());
}

void TestUsbController::openTwiceClosesFirstAndCloseIsIdempotent()
{
    auto pRig = SRig::Opened();
    pRig->pCtrl->Open();
    const QStringList log = pRig->pRec->TakeLog();
    // The old connection is wound down before the new list is made.
    const int nList = log.indexOf("list");
    QVERIFY(nList > 0);
    QVERIFY(log.indexOf("out unbind") < nList);
    QVERIFY(log.indexOf("in unbind") < nList);
    QVERIFY(log.indexOf("dev unconfigure") < nList);
    QVERIFY(log.indexOf("unlist") < nList);
    QVERIFY(pRig->pCtrl->IsOpen());
    // A write after the second opening shows that the new connection carries traffic.
    pRig->pCtrl->WriteMemory(0x8000, 1, 1);

    pRig->pCtrl->Close();
    QVERIFY(!pRig->pCtrl->IsOpen());
    pRig->pRec->TakeLog();
    // Nothing is open any more, so this close must not touch a handle or the device list. Closing
    // is not a failure either, and the latch stays clear.
    pRig->pCtrl->Close();
    QVERIFY(pRig->pRec->TakeLog().isEmpty());
    QVERIFY(!pRig->pCtrl->IsLatched());
}

void TestUsbController::commandBlockOnTheWire()
{
    auto pRig = SRig::Opened();
    pRig->pCtrl->WriteMemory(0x82BE, 0x41, 1);
    pRig->pCtrl->Command1002();
    // Little-endian words: magic, code, params; unused params are zero.
    QCOMPARE(pRig->pRec->m_outData.toHex(),
             QByteArray("21436587e8030000be820000410000000100000000000000"
                        "21436587ea03000000000000000000000000000000000000"));
    QCOMPARE(pRig->pAdapter->MalformedBlocks(), 0u);
}

void TestUsbController::sendBlockSplitsAt4096()
{
    auto pRig = SRig::Opened();
    QByteArray data(10000, '\0');
    // Bytes 4096 apart differ by 8 through the i >> 9 term, so a block sent twice or out of order
    // would not compare equal.
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + (i >> 9));
    pRig->pCtrl->SendBlock(data.constData(), static_cast<unsigned>(data.size()));
    // 10000 bytes go out as 4096 + 4096 + 1808, and SendBlock puts no command in front of them.
    QCOMPARE(OutSizes(*pRig->pAdapter), (QList<quint32>{4096, 4096, 1808}));
    QCOMPARE(pRig->pRec->m_outData, data);
}

void TestUsbController::readMemorySplitsAt4096()
{
    auto pRig = SRig::Opened();
    std::vector<std::uint8_t> ram(0x1001);
    // The byte at offset 4096 is 0x10 while the one at offset 0 is 0, so a second block read from
    // the wrong address would show.
    for (std::size_t i = 0; i < ram.size(); ++i)
        ram[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    pRig->pAdapter->SetDriveBytes(0x8000, ram);

    std::vector<std::uint8_t> buffer(4097, 0xEE);
    pRig->pCtrl->ReadMemory(0x8000, buffer.data(), 4097);
    // Each piece of at most 4096 bytes gets a command of its own with the address moved on: 4096
    // bytes at 0x8000, then 1 byte at 0x9000. The log shows that a piece's data is fetched before
    // the next command goes out.
    QCOMPARE(Commands(*pRig->pAdapter), (QList<QList<quint32>>{{1001, 0x8000, 4096, 0, 0}, {1001, 0x9000, 1, 0, 0}}));
    QCOMPARE(pRig->pRec->TakeLog(), (QStringList{"out write 24", "in read 4096", "out write 24", "in read 1"}));
    QVERIFY(buffer == ram);
}

void TestUsbController::zeroLengthOperations()
{
    auto pRig = SRig::Opened();
    std::uint8_t by = 0x5A;
    // A length of 0 sends nothing at all, not even a command, and leaves the buffer alone.
    pRig->pCtrl->ReadMemory(0x8000, &by, 0);
    pRig->pCtrl->WriteMemoryBytes(0x8000, &by, 0);
    QCOMPARE(pRig->pBus->TransferCount(), 0u);
    QCOMPARE(by, std::uint8_t(0x5A));

    // LoadRam differs: its command goes out with length 0, and just the data phase is left out.
    // The adapter sees a single 24-byte transfer.
    pRig->pCtrl->LoadRam(0, &by);
    QCOMPARE(Commands(*pRig->pAdapter), (QList<QList<quint32>>{{2, 0, 0, 0, 0}}));
    QCOMPARE(OutSizes(*pRig->pAdapter), (QList<quint32>{24}));
}

void TestUsbController::overflowIsAccepted()
{
    auto pRig = SRig::Opened();
    std::vector<std::uint8_t> rom = pRig->pAdapter->DriveBytes(0x80000, 16);

    // Transfer 1 is the command block, 2 its data.
    pRig->pBus->ArmFault(ESimFault::OverlongRead, 2);
    std::vector<std::uint8_t> buffer(16, 0xAA);
    pRig->pCtrl->ReadMemory(0x80000, buffer.data(), 16);
    // The bytes asked for all arrived, so ReadMemory treats the overflow as success.
    QVERIFY(buffer == rom);
    QVERIFY(!pRig->pCtrl->IsLatched());

    // ReceiveBlock handles the data phase alone, so the command is sent by hand. The fault is
    // armed after it and counts from there, which makes the read transfer 1. Here the overflow
    // status is handed back to the caller.
    pRig->pCtrl->SendCommand(ADAPTER_CMD_READ_MEMORY, 0x80000, 16);
    pRig->pBus->ArmFault(ESimFault::OverlongRead, 1);
    QCOMPARE(pRig->pCtrl->ReceiveBlock(buffer.data(), 16), USB_STATUS_OVERFLOW);
    QVERIFY(!pRig->pCtrl->IsLatched());
}

void TestUsbController::shortReadFailsAndLatches_data()
{
    QTest::addColumn<uint>("length");          // bytes ReadMemory asks for
    QTest::addColumn<uint>("shortTransfer");   // the transfer that comes back with half, 0: none
    QTest::addColumn<uint>("adapterAnswers");  // what the read commands ask the adapter for, 0: length
    QTest::addColumn<uint>("failingTransfer");
    QTest::addColumn<int>("wholeBytes");       // bytes of the blocks before the failing one

    QTest::newRow("first block's data") << 16u << 2u << 0u << 2u << 0;
    // Half of one byte is none: a read that succeeds with 0 bytes must fail as well.
    QTest::newRow("one byte, none delivered") << 1u << 2u << 0u << 2u << 0;
    QTest::newRow("second block's data") << 4097u << 4u << 0u << 4u << 4096;
    // 8200 bytes are 4096 + 4096 + 8. Each block takes a command and a data transfer, so the third
    // block's data is transfer 6, and 8192 bytes have arrived before it.
    QTest::newRow("third block of three") << 8200u << 6u << 0u << 6u << 8192;
    // No fault: the adapter itself sends less than the read asks for, as a real adapter
    // with other firmware might. libusb reports this as a short completion.
    QTest::newRow("adapter answers fewer bytes") << 16u << 0u << 8u << 2u << 0;
}

// Whatever the cause, a read that comes back short fails as any failed transfer does, and
// nothing after it reaches the adapter.
void TestUsbController::shortReadFailsAndLatches()
{
    QFETCH(uint, length);
    QFETCH(uint, shortTransfer);
    QFETCH(uint, adapterAnswers);
    QFETCH(uint, failingTransfer);
    QFETCH(int, wholeBytes);
    auto pRig = SRig::Opened();
    const std::vector<std::uint8_t> rom = pRig->pAdapter->DriveBytes(0x80000, length);
    if (shortTransfer != 0)
        pRig->pBus->ArmFault(ESimFault::ShortRead, shortTransfer);

    std::vector<std::uint8_t> buffer(length, 0xAA);
    // ReadMemory asks the adapter for as much as it then reads, so a mismatch has to be built from
    // its two halves: a command for 8 bytes followed by a receive of 16.
    if (adapterAnswers == 0) {
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->ReadMemory(0x80000, buffer.data(), length));
    } else {
        pRig->pCtrl->SendCommand(ADAPTER_CMD_READ_MEMORY, 0x80000, adapterAnswers);
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->ReceiveBlock(buffer.data(), length));
    }
    QVERIFY(pRig->pCtrl->IsLatched());
    QCOMPARE(pRig->pBus->TransferCount(), failingTransfer);
    // Blocks completed before the failure are already in the caller's buffer. Nothing is checked
    // about the bytes after them.
    QVERIFY(std::equal(buffer.begin(), buffer.begin() + wholeBytes, rom.begin()));

    // From here on the controller refuses by itself: the calls throw without a transfer, so the
    // bus's count stands still.
    const std::uint32_t nBefore = pRig->pBus->TransferCount();
    QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->ReadMemory(0x80000, buffer.data(), 16));
    QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->WriteMemory(0x8000, 1, 1));
    QCOMPARE(pRig->pBus->TransferCount(), nBefore);
}

void TestUsbController::latchRefusesTrafficBeforeAndAfterClose_data()
{
    QTest::addColumn<ESimFault>("fault");
    QTest::addColumn<int>("transfer");  // 1: the read's command block, 2: its data

    QTest::addColumn<int>("reason");        // CUsbException::EReason of the failing read
    QTest::addColumn<quint32>("status");    // the transport status it keeps

    const int nTransfer = int(CUsbException::EReason::Transfer);
    const int nLength = int(CUsbException::EReason::BadLength);
    QTest::newRow("command fails") << ESimFault::Fail << 1 << nTransfer << quint32(USB_STATUS_FAILURE);
    QTest::newRow("command times out") << ESimFault::Timeout << 1 << nTransfer << quint32(USB_STATUS_TIMEOUT);
    QTest::newRow("data fails") << ESimFault::Fail << 2 << nTransfer << quint32(USB_STATUS_FAILURE);
    QTest::newRow("data times out") << ESimFault::Timeout << 2 << nTransfer << quint32(USB_STATUS_TIMEOUT);
    // The transport reports success for a short read; it is the controller that rejects the
    // length. So the reason is BadLength and the status kept is success.
    QTest::newRow("data short") << ESimFault::ShortRead << 2 << nLength << quint32(USB_STATUS_SUCCESS);
    QTest::newRow("adapter unplugged") << ESimFault::Unplug << 2 << nTransfer << quint32(USB_STATUS_NO_DEVICE);
}

void TestUsbController::latchRefusesTrafficBeforeAndAfterClose()
{
    QFETCH(ESimFault, fault);
    QFETCH(int, transfer);
    QFETCH(int, reason);
    QFETCH(quint32, status);
    auto pRig = SRig::Opened();
    pRig->pBus->ArmFault(fault, static_cast<std::uint32_t>(transfer));
    // Two blocks' worth, so that a controller which carried on after the failure would make
    // transfers 3 and 4 and be caught by the count below.
    std::vector<std::uint8_t> buffer(8192);
    try {
        pRig->pCtrl->ReadMemory(0x8000, buffer.data(), 8192);
        QFAIL("the read went through");
    } catch (const CUsbException& e) {
        // The cause survives for the log and the trace; the user still sees "Usb error".
        QCOMPARE(int(e.Reason()), reason);
        QCOMPARE(quint32(e.Status()), status);
    }
    QVERIFY(pRig->pCtrl->IsLatched());
    try {
        pRig->pCtrl->WriteMemory(0x8000, 1, 1);
        QFAIL("a latched link took a command");
    } catch (const CUsbException& e) {
        // Later calls report the latch as their reason, not the fault that set it.
        QCOMPARE(e.Reason(), CUsbException::EReason::Latched);
    }
    // Nothing after the failed transfer: no second block of the read.
    QCOMPARE(pRig->pBus->TransferCount(), static_cast<std::uint32_t>(transfer));

    std::vector<std::uint8_t> image(ADAPTER_FIRMWARE_SIZE, 0xFF);
    // The first round runs with the connection still open and the second after Close. Closing must
    // not lift the latch.
    for (int nRound = 0; nRound < 2; ++nRound) {
        const std::uint32_t nBefore = pRig->pBus->TransferCount();
        pRig->pRec->TakeLog();
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->WriteMemory(0x8000, 1, 1));
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->WriteMemoryBytes(0x8000, buffer.data(), 4));
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->ReadMemory(0x8000, buffer.data(), 16));
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->Command1002());
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->LoadRam(16, buffer.data()));
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->FlashFirmware(image.data()));
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->SendBlock(buffer.data(), 24));
        QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->ReceiveBlock(buffer.data(), 16));
        QCOMPARE(pRig->pBus->TransferCount(), nBefore);
        // Checked before Close, whose own wind-down would appear in the log.
        QVERIFY(pRig->pRec->TakeLog().isEmpty());
        pRig->pCtrl->Close();
        QVERIFY(pRig->pCtrl->IsLatched());
    }
}

void TestUsbController::notOpenRefusesWithoutLatching()
{
    SRig rig;
    std::uint8_t buffer[24] = {};
    // Both calls throw because nothing is open, but this is a mistake in the order of calls and
    // not a fault of the link, so the latch stays clear.
    QVERIFY_THROWS_EXCEPTION(CUsbException, rig.pCtrl->SendBlock(buffer, 24));
    QVERIFY_THROWS_EXCEPTION(CUsbException, rig.pCtrl->ReceiveBlock(buffer, 24));
    QVERIFY(!rig.pCtrl->IsLatched());
    QCOMPARE(rig.pBus->TransferCount(), 0u);
    // A controller that never opened can still do so.
    rig.pCtrl->Open();
    rig.pCtrl->WriteMemory(0x8000, 7, 1);
    QCOMPARE(rig.pAdapter->DriveByte(0x8000), std::uint8_t(7));
}

void TestUsbController::flashFirmwareSendsBlocksHighestFirst()
{
    auto pRig = SRig::Opened();
    std::vector<std::uint8_t> image(ADAPTER_FIRMWARE_SIZE);
    // Each 4096-byte block has its own base value, from 0x00 for the first to 0x77 for the eighth,
    // so blocks flashed to the wrong place would not compare equal.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i >> 12) * 0x11 + (i & 0x0F));
    pRig->pCtrl->FlashFirmware(image.data());

    // Command 3 goes out once. Then each block takes three transfers: command 2 announces 4096
    // bytes, the data follows, and command 4 names the address for it. Addresses run from 0xF000
    // down to 0x8000, eight blocks, which gives 1 + 8 * 2 = 17 commands.
    QList<QList<quint32>> expected{{3, 8, 8, 0, 0}};
    QList<quint32> sizes{24};
    for (quint32 nAddress = 0xF000; nAddress >= 0x8000; nAddress -= 0x1000) {
        expected << QList<quint32>{2, 4096, 0, 0, 0} << QList<quint32>{4, 8, 8, nAddress, 4096};
        sizes << 24 << 4096 << 24;
    }
    QCOMPARE(Commands(*pRig->pAdapter), expected);
    QCOMPARE(expected.size(), 17);
    QCOMPARE(OutSizes(*pRig->pAdapter), sizes);
    QVERIFY(pRig->pAdapter->Flash() == image);
    // The first data block on the wire is the image's last 4096 bytes.
    const QByteArray firstData = pRig->pRec->m_outData.mid(48, 4096);
    // The data starts at byte 48 of the stream, behind the two 24-byte blocks of commands 3 and 2.
    // Address 0xF000 belongs to image offset 0x7000, as the image begins at 0x8000.
    QVERIFY(std::equal(firstData.begin(), firstData.end(), reinterpret_cast<const char*>(image.data()) + 0x7000));
}

void TestUsbController::writeThatMovesNothingFails()
{
    auto pRig = SRig::Opened();
    pRig->pRec->m_bWritesMoveNothing = true;
    QVERIFY_THROWS_EXCEPTION(CUsbException, pRig->pCtrl->WriteMemory(0x8000, 1, 1));
    QVERIFY(pRig->pCtrl->IsLatched());
    // A single entry means that the controller gave up at the first empty write. A retry would
    // have added more lines.
    QCOMPARE(pRig->pRec->TakeLog(), QStringList{"out write 24 moved 0"});
}

void TestUsbController::shortWriteFailsACommandNotData_data()
{
    QTest::addColumn<ControllerOp>("op");
    QTest::addColumn<int>("shortAt");    // the write that comes back short, 1-based
    QTest::addColumn<uint>("moves");     // what it moves
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("fails");

    const ControllerOp write = [](CUsbController& c) { c.WriteMemory(0x8000, 0x41, 1); };
    const ControllerOp read = [](CUsbController& c) { std::uint8_t b[16]; c.ReadMemory(0x8000, b, 16); };
    const ControllerOp load = [](CUsbController& c) { c.LoadRam(4096, TestImage().data()); };
    const ControllerOp flash = [](CUsbController& c) { c.FlashFirmware(TestImage().data()); };

    QTest::newRow("write command") << write << 1 << 16u << QStringList{"out write 24 moved 16"} << true;
    // Even one missing byte of the 24 fails the command, and no read follows it in the log.
    QTest::newRow("read command: nothing is read") << read << 1 << 23u << QStringList{"out write 24 moved 23"} << true;
    QTest::newRow("load command: no data follows") << load << 1 << 8u << QStringList{"out write 24 moved 8"} << true;
    // The writes of a flash run are command 3, command 2, the data and command 4, so the fourth is
    // the command that follows the first data block.
    QTest::newRow("flash write command after a data block") << flash << 4 << 20u
        << QStringList{"out write 24", "out write 24", "out write 4096", "out write 24 moved 20"} << true;
    // Write 2 is the data. After 1000 of its 4096 bytes have moved, the controller sends the
    // remaining 3096 in one more write and does not latch.
    QTest::newRow("data phase goes on with its rest") << load << 2 << 1000u
        << QStringList{"out write 24", "out write 4096 moved 1000", "out write 3096"} << false;
}

// A command block cut short fails the link: the adapter would take its tail for the start of
// the next command. A data phase cut short goes on with the rest.
void TestUsbController::shortWriteFailsACommandNotData()
{
    QFETCH(ControllerOp, op);
    QFETCH(int, shortAt);
    QFETCH(uint, moves);
    QFETCH(QStringList, log);
    QFETCH(bool, fails);
    auto pRig = SRig::Opened();
    // Restarts the count, so that shortAt refers to the writes of this operation.
    pRig->pRec->m_nWrites = 0;
    pRig->pRec->m_nShortWriteAt = shortAt;
    pRig->pRec->m_nShortWriteMoves = moves;

    bool bThrown = false;
    try {
        op(*pRig->pCtrl);
    } catch (const CUsbException& e) {
        bThrown = true;
        QCOMPARE(e.Reason(), CUsbException::EReason::BadLength);
    }
    QCOMPARE(bThrown, fails);
    QCOMPARE(pRig->pCtrl->IsLatched(), fails);
    QCOMPARE(pRig->pRec->TakeLog(), log);
    // The data must have arrived whole and in order: the second write has to start at byte 1000 of
    // the source, not at its beginning.
    if (!fails)
        QVERIFY(pRig->pAdapter->RamLoad() == std::vector<std::uint8_t>(TestImage().begin(), TestImage().begin() + 4096));
}

// Two threads share one controller as the views and a worker do; every read must get its
// own block's data, never the other thread's.
void TestUsbController::concurrentReadsDoNotInterleave()
{
    auto pRig = SRig::Opened();
    // 5000 bytes take two blocks, so each read is four transfers, and a command from the other
    // thread could fall between any of them if the controller did not keep the pairs together.
    const std::vector<std::uint8_t> romA = pRig->pAdapter->DriveBytes(0x80000, 5000);
    const std::vector<std::uint8_t> romB = pRig->pAdapter->DriveBytes(0x90000, 5000);
    // Failures are counted here and checked after the joins, since a QCOMPARE inside the lambda
    // would merely return from it. The exception is caught for a similar reason: one that leaves a
    // std::thread ends the process.
    std::atomic<int> nBad{0};
    auto reader = [&](std::uint32_t nAddress, const std::vector<std::uint8_t>& expected) {
        std::vector<std::uint8_t> buffer(expected.size());
        for (int i = 0; i < 100; ++i) {
            try {
                pRig->pCtrl->ReadMemory(nAddress, buffer.data(), static_cast<unsigned>(buffer.size()));
                if (buffer != expected)
                    ++nBad;
            } catch (const CUsbException&) {
                ++nBad;
            }
        }
    };
    std::thread a(reader, 0x80000, std::cref(romA));
    std::thread b(reader, 0x90000, std::cref(romB));
    a.join();
    b.join();
    QCOMPARE(nBad.load(), 0);
    QVERIFY(!pRig->pCtrl->IsLatched());
}

// Runs without an application object; the tests call the controller directly and need no event
// loop.
QTEST_APPLESS_MAIN(TestUsbController)
#include "tst_UsbController.moc"
