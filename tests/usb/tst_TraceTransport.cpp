// The wire trace: the documented line for each transport operation, on the simulated bus.

#include "sim/SimBus.h"
#include "usb/TraceTransport.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// Returns the file's lines without the empty piece that split leaves behind the final newline. A
// file that cannot be opened gives an empty list, so the comparison fails instead of the helper.
QStringList ReadLines(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The simulated bus answers the descriptor request with these bytes around the IDs.
QString Descriptor(std::uint16_t nVendorId, std::uint16_t nProductId)
{
    // Both IDs go in low byte first: 0x046D becomes 6d04 and 0xC077 becomes 77c0. With the fixed
    // parts around them that makes 18 bytes, the size of a USB device descriptor.
    return QString::asprintf("12010002ff000040%02x%02x%02x%02x000100000001", nVendorId & 0xFF, nVendorId >> 8,
                             nProductId & 0xFF, nProductId >> 8);
}

// The 24-byte block for ReadMemory(0x80000, buffer, 4) as little-endian words: the magic, 1001
// (e9030000), the address (00000800), the length (04000000) and two zero words.
const char* const kReadCommand = "21436587e903000000000800040000000000000000000000";

} // namespace

class TestTraceTransport : public QObject
{
    Q_OBJECT

private slots:
    void openReadAndCloseAreTracedLineByLine();
    void failedTransfersShowTheirStatus_data();
    void failedTransfersShowTheirStatus();
    void linesFromSeveralThreadsStayWhole();
};

void TestTraceTransport::openReadAndCloseAreTracedLineByLine()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("trace.txt");
    {
        // The file exists before the transport opens it, and its line must still come first
        // afterwards: the trace appends and does not truncate.
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
    }
    auto pBus = std::make_shared<CSimBus>();
    // The other device takes index 0, so the trace shows one rejected candidate before the adapter
    // at index 1.
    pBus->AddOtherDevice(0x046D, 0xC077);
    pBus->AddAdapter();
    {
        CUsbController controller(std::make_shared<CTraceTransport>(pBus, strPath));
        controller.Open();
        unsigned char buffer[4] = {};
        controller.ReadMemory(0x80000, buffer, 4);
        controller.Close();
    }
    const QString strAdapter = Descriptor(AdapterVendorId(), AdapterProductId());
    // A transfer line holds the bytes asked for, the bytes moved and the status; an out line adds
    // the data. The three "open 1" lines belong to the device handle and its two pipes, and the
    // end undoes them: both pipes unbind and close before the device is unconfigured and closed.
    const QStringList expected = {
        "earlier run",
        "open 0 00000000",
        "descriptor 00000000 " + Descriptor(0x046D, 0xC077),
        "close",
        "open 1 00000000",
        "descriptor 00000000 " + strAdapter,
        "configure 00000000",
        "reset",
        "open 1 00000000",
        "bind 0e 00000000",
        "open 1 00000000",
        "bind 8f 00000000",
        QString("out 24 24 00000000 ") + kReadCommand,
        "in 4 4 00000000",
        "unbind 0e",
        "unbind 8f",
        "close",
        "close",
        "unconfigure",
        "close",
    };
    QCOMPARE(ReadLines(strPath), expected);
}

void TestTraceTransport::failedTransfersShowTheirStatus_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<QString>("lastLine");
    // Transfer 1 is the read's command block and 2 its data. A failed write still shows the bytes
    // it was given, and the overrun reports all 4 bytes moved beside an error status.
    QTest::newRow("write fails") << int(ESimFault::Fail) << 1 << QString("out 24 0 e0001000 ") + kReadCommand;
    QTest::newRow("read times out") << int(ESimFault::Timeout) << 2 << QString("in 4 0 e000100c");
    QTest::newRow("read overruns") << int(ESimFault::OverlongRead) << 2 << QString("in 4 4 e000000c");
}

void TestTraceTransport::failedTransfersShowTheirStatus()
{
    QFETCH(int, fault);
    QFETCH(int, transfer);
    QFETCH(QString, lastLine);
    QTemporaryDir dir;
    const QString strPath = dir.filePath("trace.txt");
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    CUsbController controller(std::make_shared<CTraceTransport>(pBus, strPath));
    controller.Open();
    pBus->ArmFault(static_cast<ESimFault>(fault), static_cast<std::uint32_t>(transfer));
    unsigned char buffer[4] = {};
    // Whether ReadMemory throws depends on the row, as the controller accepts an overrun. The test
    // is about the trace line alone.
    try {
        controller.ReadMemory(0x80000, buffer, 4);
    } catch (const CUsbException&) {
    }
    // The controller is still open here, so the failed transfer is the last line and no closing
    // lines follow it.
    QCOMPARE(ReadLines(strPath).last(), lastLine);
}

void TestTraceTransport::linesFromSeveralThreadsStayWhole()
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("trace.txt");
    auto pBus = std::make_shared<CSimBus>();
    pBus->AddAdapter();
    auto pTrace = std::make_shared<CTraceTransport>(pBus, strPath);
    CUsbController first(pTrace), second(pTrace);
    first.Open();
    second.Open();
    const int kWrites = 300;
    auto writer = [&](CUsbController& c, unsigned nValue) {
        for (int i = 0; i < kWrites; ++i)
            c.WriteMemory(0x8000, nValue, 1);
    };
    std::thread a(writer, std::ref(first), 0x11u);
    std::thread b(writer, std::ref(second), 0x22u);
    a.join();
    b.join();

    // Command 1000 (e8030000), address 0x8000, the value, size 1. The two threads' lines differ in
    // the value byte alone, 11 against 22.
    const QString strFirst = "out 24 24 00000000 21436587e803000000800000110000000100000000000000";
    const QString strSecond = "out 24 24 00000000 21436587e803000000800000220000000100000000000000";
    int nFirst = 0, nSecond = 0;
    for (const QString& line : ReadLines(strPath)) {
        // Skips the lines of the two openings. A damaged line that no longer starts with "out" is
        // skipped too, but then a count falls short of kWrites.
        if (!line.startsWith("out"))
            continue;
        if (line == strFirst)
            ++nFirst;
        else if (line == strSecond)
            ++nSecond;
        else
            QFAIL(qPrintable("mangled line: " + line));
    }
    QCOMPARE(nFirst, kWrites);
    QCOMPARE(nSecond, kWrites);
}

QTEST_GUILESS_MAIN(TestTraceTransport)
#include "tst_TraceTransport.moc"
