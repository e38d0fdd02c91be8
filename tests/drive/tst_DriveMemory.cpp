// The drive memory service without a widget, on the simulated adapter: what goes on the
// wire for a read and a write, and what a failure at each transfer leaves behind.

#include "drive/DriveLink.h"
#include "drive/DriveMemory.h"
#include "drive/DriveWrite.h"
#include "drive/MemoryMap.h"
#include "usb/TraceTransport.h"
#include "TransferTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr std::uint32_t RAM = 0x8000;

// The access preamble: 0x41 to 0x82BE, then to 0x82B6, each an 8-bit write command (magic,
// code 1000, address, value, width, 0).
const QString PREAMBLE_LINE_1 = QStringLiteral("out 24 24 00000000 21436587e8030000be820000410000000100000000000000");
const QString PREAMBLE_LINE_2 = QStringLiteral("out 24 24 00000000 21436587e8030000b6820000410000000100000000000000");

enum class EOperation
{
    Read,       // 4 bytes
    BlockRead,  // a block and 16 bytes: two read commands
    WriteByte,  // the view's typed byte, after the preamble
    Write,      // the write bar's 16-bit write, alone
};

} // namespace

Q_DECLARE_METATYPE(EOperation)

class TestDriveMemory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readOnTheWire();
    void writeByteOnTheWire();
    void writeOnTheWire();
    void readSpanningBlocks();
    void failureAtEachTransfer_data();
    void failureAtEachTransfer();
    void withoutController_data();
    void withoutController();
    void closedControllerReadsNothing();
    void withPreambleRunsTheAccessAfterIt();
    void failureOnAReplacedLinkLeavesTheIndicator();

private:
    // The trace lines written since the controller was opened.
    QStringList TraceSinceOpen() const;
    // Runs op on memory; true when it succeeded in full.
    static bool Run(const CDriveMemory& memory, EOperation op);

    QTemporaryDir m_dir;
    QString m_strTrace;
    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    UsbControllerPtr m_pController;
    SharedControllerPtr m_pLink;
    std::unique_ptr<CMessageLog> m_pLog;
    int m_nOpenLines = 0;

    // Memory on the test's controller, reporting to the log.
    CDriveMemory Memory() const { return CDriveMemory(m_pController, m_pLink, m_pLog->Relay()); }
};

void TestDriveMemory::init()
{
    m_strTrace = m_dir.filePath(QStringLiteral("wire-%1.trace").arg(QTest::currentTestFunction()));
    QFile::remove(m_strTrace);
    m_pBus = std::make_shared<CSimBus>();
    m_pAdapter = m_pBus->AddAdapter();
    m_pController = std::make_shared<CUsbController>(std::make_shared<CTraceTransport>(m_pBus, m_strTrace));
    m_pController->Open();
    m_pLink = std::make_shared<CSharedController>();
    m_pLink->Exchange(m_pController);
    m_pAdapter->ClearLog();
    m_nOpenLines = 0;
    m_nOpenLines = int(TraceSinceOpen().size());
    m_pLog = std::make_unique<CMessageLog>();
}

void TestDriveMemory::cleanup()
{
    m_pLink.reset();
    m_pController.reset();
    m_pLog.reset();
}

QStringList TestDriveMemory::TraceSinceOpen() const
{
    QFile file(m_strTrace);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(m_nOpenLines);
}

bool TestDriveMemory::Run(const CDriveMemory& memory, EOperation op)
{
    std::vector<std::uint8_t> buffer(ADAPTER_BLOCK_SIZE + 16);
    switch (op) {
    case EOperation::Read:
        return memory.Read(RAM, buffer.data(), 4) == 4;
    case EOperation::BlockRead:
        return memory.Read(RAM, buffer.data(), std::uint32_t(buffer.size())) == buffer.size();
    case EOperation::WriteByte:
        return memory.WriteByte(RAM + 0x10, 0x5A);
    case EOperation::Write: {
        SDriveWrite write;
        write.nAddress = RAM + 0x20;
        write.nValue = WriteMemoryValue(0x1234, 2);
        write.nWidth = 2;
        return memory.Write(write);
    }
    }
    return false;
}

// The two preamble writes, then one read command and its data.
void TestDriveMemory::readOnTheWire()
{
    m_pAdapter->SetDriveBytes(RAM, {0xDE, 0xAD, 0xBE, 0xEF});
    std::uint8_t bytes[4] = {};
    QCOMPARE(Memory().Read(RAM, bytes, 4), 4u);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes), 4), QByteArray("\xDE\xAD\xBE\xEF", 4));
    const QStringList expected = {
        PREAMBLE_LINE_1,
        PREAMBLE_LINE_2,
        "out 24 24 00000000 21436587e903000000800000040000000000000000000000",
        "in 4 4 00000000",
    };
    QCOMPARE(TraceSinceOpen(), expected);
    m_pLog->Deliver();
    QVERIFY(m_pLog->Names().isEmpty());
}

void TestDriveMemory::writeByteOnTheWire()
{
    QVERIFY(Run(Memory(), EOperation::WriteByte));
    const QStringList expected = {
        PREAMBLE_LINE_1,
        PREAMBLE_LINE_2,
        "out 24 24 00000000 21436587e8030000108000005a0000000100000000000000",
    };
    QCOMPARE(TraceSinceOpen(), expected);
}

// The write bar's write goes out alone, its 16-bit value with the bytes exchanged.
void TestDriveMemory::writeOnTheWire()
{
    QVERIFY(Run(Memory(), EOperation::Write));
    const QStringList expected = {
        "out 24 24 00000000 21436587e803000020800000123400000200000000000000",
    };
    QCOMPARE(TraceSinceOpen(), expected);
}

void TestDriveMemory::readSpanningBlocks()
{
    QVERIFY(Run(Memory(), EOperation::BlockRead));
    const std::vector<SSimCommand> commands = m_pAdapter->Commands();
    QCOMPARE(commands.size(), std::size_t(4));
    QCOMPARE(commands[2].nCode, ADAPTER_CMD_READ_MEMORY);
    QCOMPARE(commands[2].nParam[0], RAM);
    QCOMPARE(commands[2].nParam[1], ADAPTER_BLOCK_SIZE);
    QCOMPARE(commands[3].nCode, ADAPTER_CMD_READ_MEMORY);
    QCOMPARE(commands[3].nParam[0], RAM + ADAPTER_BLOCK_SIZE);
    QCOMPARE(commands[3].nParam[1], 16u);
}

void TestDriveMemory::failureAtEachTransfer_data()
{
    QTest::addColumn<EOperation>("op");
    QTest::addColumn<int>("transfer");
    // Transfers of each operation: preamble (1 each) and the commands with their data.
    const QList<QPair<EOperation, int>> ops = {
        {EOperation::Read, 4}, {EOperation::BlockRead, 6}, {EOperation::WriteByte, 3}, {EOperation::Write, 1}};
    const char* names[] = {"read", "block read", "write byte", "write"};
    for (const auto& [op, transfers] : ops) {
        for (int k = 1; k <= transfers; ++k)
            QTest::addRow("%s, transfer %d", names[int(op)], k) << op << k;
    }
}

void TestDriveMemory::failureAtEachTransfer()
{
    QFETCH(EOperation, op);
    QFETCH(int, transfer);
    const std::uint32_t nBefore = m_pBus->TransferCount();
    m_pBus->ArmFault(ESimFault::Fail, std::uint32_t(transfer));
    QVERIFY(!Run(Memory(), op));
    // The failing transfer was the last: nothing more went out.
    QCOMPARE(m_pBus->TransferCount() - nBefore, std::uint32_t(transfer));
    QVERIFY(!m_pController->IsOpen());
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), (QStringList{"error 150", "disconnected"}));
}

void TestDriveMemory::withoutController_data()
{
    QTest::addColumn<EOperation>("op");
    QTest::addColumn<QStringList>("posted");
    // A paint with no adapter is quiet; a write the user asked for is reported.
    QTest::newRow("read") << EOperation::Read << QStringList();
    QTest::newRow("write byte") << EOperation::WriteByte << QStringList{"error 150", "disconnected"};
    QTest::newRow("write") << EOperation::Write << QStringList{"error 150", "disconnected"};
}

void TestDriveMemory::withoutController()
{
    QFETCH(EOperation, op);
    QFETCH(QStringList, posted);
    m_pLink->Reset();
    const std::uint32_t nBefore = m_pBus->TransferCount();
    QVERIFY(!Run(CDriveLink(m_pLink, m_pLog->Relay()).Memory(), op));
    QCOMPARE(m_pBus->TransferCount(), nBefore);
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), posted);
}

void TestDriveMemory::closedControllerReadsNothing()
{
    m_pController->Close();
    const std::uint32_t nBefore = m_pBus->TransferCount();
    std::uint8_t bytes[4] = {};
    QCOMPARE(CDriveLink(m_pLink, m_pLog->Relay()).Memory().Read(RAM, bytes, 4), 0u);
    QCOMPARE(m_pBus->TransferCount(), nBefore);
    m_pLog->Deliver();
    QVERIFY(m_pLog->Names().isEmpty());
}

void TestDriveMemory::withPreambleRunsTheAccessAfterIt()
{
    const CDriveMemory memory = Memory();
    int nCalls = 0;
    QVERIFY(memory.WithPreamble([&](CUsbController& controller, CDriveMemory::Lock& lock) {
        ++nCalls;
        QVERIFY(lock.owns_lock());
        QCOMPARE(&controller, m_pController.get());
        controller.WriteMemory(RAM, 1, 1);
    }));
    QCOMPARE(nCalls, 1);
    const std::vector<SSimCommand> commands = m_pAdapter->Commands();
    QCOMPARE(commands.size(), std::size_t(3));
    QCOMPARE(commands[0].nParam[0], PREAMBLE_ADDRESS_1);
    QCOMPARE(commands[1].nParam[0], PREAMBLE_ADDRESS_2);
    QCOMPARE(commands[2].nParam[0], RAM);

    // An access that throws is reported like any failure.
    QVERIFY(!memory.WithPreamble([](CUsbController&, CDriveMemory::Lock&) { throw CUsbException(); }));
    QVERIFY(!m_pController->IsOpen());
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), (QStringList{"error 150", "disconnected"}));
}

// A worker's old link failing after a reconnect must not mark the new one disconnected.
void TestDriveMemory::failureOnAReplacedLinkLeavesTheIndicator()
{
    const CDriveMemory memory = Memory();
    auto pFresh = std::make_shared<CUsbController>(m_pBus);
    m_pLink->Exchange(pFresh);
    m_pBus->ArmFault(ESimFault::Fail, 1);
    QVERIFY(!memory.WriteByte(RAM, 1));
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), QStringList{"error 150"});
}

QTEST_MAIN(TestDriveMemory)
#include "tst_DriveMemory.moc"
