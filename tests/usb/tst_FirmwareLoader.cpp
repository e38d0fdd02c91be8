/*
 * Checks that loading, executing and resetting adapter firmware sends the expected USB traffic to
 * a simulated adapter and reports the right status. Each test but the pipe one builds a fresh rig,
 * runs operations through its link, then compares the returned code, the messages in the sink and
 * the traffic the adapter recorded. Helpers turn that record into Qt lists and build the sequence
 * a complete flash must produce. The pipe test calls the file reader alone, with a thread feeding
 * it.
 */
#include "FirmwareTestFixture.h"

#include "usb/FirmwareLoader.h"
#include "usb/UsbController.h"

#include <QDir>
#include <QTest>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Wire = QList<QList<quint32>>;  // code and four parameters per command block

// Flattens the recorded commands into plain lists, so one QCOMPARE catches a wrong order, an extra
// command or a wrong parameter. Data blocks do not show up here; OutSizesOf covers them.
Wire CommandsOf(const CSimAdapter& adapter)
{
    Wire wire;
    for (const SSimCommand& cmd : adapter.Commands())
        wire.append({cmd.nCode, cmd.nParam[0], cmd.nParam[1], cmd.nParam[2], cmd.nParam[3]});
    return wire;
}

QList<quint32> OutSizesOf(const CSimAdapter& adapter)
{
    // The local gives both iterators below the same container.
    const auto sizes = adapter.OutTransferSizes();
    return QList<quint32>(sizes.begin(), sizes.end());
}

// The highest block goes first, so an interrupted flash leaves the start vector untouched.
Wire FlashWire()
{
    Wire wire{{3, 8, 8, 0, 0}};
    // Gives eight blocks, 0xF000 down to 0x8000, and 17 commands with the opening one. The counter
    // stops at 0x7000, so it never wraps below zero.
    for (quint32 nAddress = 0xF000; nAddress >= 0x8000; nAddress -= 0x1000) {
        wire.append({2, 4096, 0, 0, 0});
        wire.append({4, 8, 8, nAddress, 4096});
    }
    return wire;
}

// Matches FlashWire with the data included: 24 bytes to begin, then per block a command, its 4096
// data bytes and a second command, 25 transfers in all.
QList<quint32> FlashOutSizes()
{
    QList<quint32> sizes{24};
    for (int i = 0; i < 8; ++i)
        sizes << 24 << 4096 << 24;
    return sizes;
}

QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

} // namespace

// Qt Test runs the private slots as tests, once per row where a slot of the same name ending in
// _data supplies a table. A new test must be declared here to run.
class TestFirmwareLoader : public QObject
{
    Q_OBJECT

private slots:
    void loadFile_data();
    void loadFile();
    void unreadableFile_data();
    void unreadableFile();
    void adapterCommands_data();
    void adapterCommands();
    void closedLink_data();
    void closedLink();
    void failureMidFlash();
    void fileWithoutSize_data();
    void fileWithoutSize();
};

void TestFirmwareLoader::loadFile_data()
{
    QTest::addColumn<bool>("bFlash");
    QTest::addColumn<qint64>("nSize");
    QTest::addColumn<uint>("nStatus");

    // The streamed types must match the columns exactly, hence the qint64 casts and the u
    // suffixes.
    QTest::newRow("flash, exactly the limit") << true << qint64(32768) << 0u;
    QTest::newRow("flash, one byte over") << true << qint64(32769) << 155u;
    QTest::newRow("flash, short file padded") << true << qint64(100) << 0u;
    QTest::newRow("flash, empty file") << true << qint64(0) << 151u;  // would erase the flash
    // Only the low 32 bits of this size are 100; it must still count as too long.
    QTest::newRow("flash, 4 GiB and 100 bytes") << true << (qint64(1) << 32) + 100 << 155u;
    QTest::newRow("ram, exactly the limit") << false << qint64(8192) << 0u;
    QTest::newRow("ram, one byte over") << false << qint64(8193) << 155u;
    QTest::newRow("ram, short file not padded") << false << qint64(100) << 0u;
    QTest::newRow("ram, empty file") << false << qint64(0) << 151u;
}

void TestFirmwareLoader::loadFile()
{
    QFETCH(bool, bFlash);
    QFETCH(qint64, nSize);
    QFETCH(uint, nStatus);

    SFirmwareRig rig;
    CMessageSink sink;
    const QString strPath = rig.WriteFile("fw.bin", nSize);
    QVERIFY(!strPath.isEmpty());
    // A copy, taken before the load, to compare against afterwards.
    const std::vector<std::uint8_t> flashBefore = rig.pAdapter->Flash();

    const EFirmwareTarget target = bFlash ? EFirmwareTarget::Flash : EFirmwareTarget::Ram;
    QCOMPARE(LoadFirmwareFile(strPath, target, *rig.pLink, &sink), nStatus);

    // A rejected file must be caught before any traffic: nothing sent, the link still open, the
    // flash unchanged.
    if (nStatus != 0) {
        QCOMPARE(sink.Take(), Error(nStatus));
        QVERIFY(rig.pAdapter->OutTransferSizes().empty());
        QVERIFY(rig.pController->IsOpen());
        QCOMPARE(Bytes(rig.pAdapter->Flash()), Bytes(flashBefore));
        return;
    }

    QCOMPARE(sink.Take(), Disconnected());
    QVERIFY(!rig.pController->IsOpen());
    // A successful load closes the link without latching it; failureMidFlash expects the latch.
    QVERIFY(!rig.pController->IsLatched());
    const QByteArray file = Pattern(nSize);
    if (bFlash) {
        QCOMPARE(CommandsOf(*rig.pAdapter), FlashWire());
        QCOMPARE(OutSizesOf(*rig.pAdapter), FlashOutSizes());
        // The file sits at the start and 0xFF fills the rest: 100 bytes leave 32668 of padding, a
        // full image none.
        QCOMPARE(Bytes(rig.pAdapter->Flash()), file + QByteArray(32768 - nSize, '\xFF'));
    } else {
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(CommandsOf(*rig.pAdapter), (Wire{{2, quint32(nSize), 0, 0, 0}}));
        QList<quint32> sizes{24};
        // 8192 bytes give 24, 4096, 4096; 100 bytes give 24, 100.
        for (qint64 n = nSize; n > 0; n -= 4096)
            sizes << quint32(qMin<qint64>(n, 4096));
        QCOMPARE(OutSizesOf(*rig.pAdapter), sizes);
        QCOMPARE(Bytes(rig.pAdapter->RamLoad()), file);
        QCOMPARE(Bytes(rig.pAdapter->Flash()), Bytes(flashBefore));
    }
}

void TestFirmwareLoader::unreadableFile_data()
{
    QTest::addColumn<QString>("strName");
    QTest::newRow("missing") << "absent.bin";
    QTest::newRow("a folder") << "folder.bin";
    QTest::newRow("no permission") << "locked.bin";
}

void TestFirmwareLoader::unreadableFile()
{
    QFETCH(QString, strName);

    SFirmwareRig rig;
    CMessageSink sink;
    QVERIFY(QDir(rig.dir.path()).mkdir("folder.bin"));
    const QString strLocked = rig.WriteFile("locked.bin", 100);
    QVERIFY(QFile::setPermissions(strLocked, QFile::WriteOwner));
    // Only the locked row probes this. If the open succeeds despite the missing read permission,
    // the case cannot be produced.
    if (strName == "locked.bin" && QFile(strLocked).open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");

    for (EFirmwareTarget target : {EFirmwareTarget::Flash, EFirmwareTarget::Ram})
        QCOMPARE(LoadFirmwareFile(rig.dir.filePath(strName), target, *rig.pLink, &sink), 151u);
    // Both targets wrote to the same sink, so the error appears once for each.
    QCOMPARE(sink.Take(), Error(151) + Error(151));
    QVERIFY(rig.pAdapter->OutTransferSizes().empty());
    QVERIFY(rig.pController->IsOpen());
}

void TestFirmwareLoader::adapterCommands_data()
{
    QTest::addColumn<bool>("bExecute");
    QTest::addColumn<QList<quint32>>("command");
    QTest::newRow("execute") << true << QList<quint32>{1, 0x40001C00, 0, 0, 0};
    QTest::newRow("reset") << false << QList<quint32>{0, 0, 0, 0, 0};
}

void TestFirmwareLoader::adapterCommands()
{
    QFETCH(bool, bExecute);
    QFETCH(QList<quint32>, command);

    SFirmwareRig rig;
    CMessageSink sink;
    // Wrapped so that the same operation can be repeated once the link has closed.
    const auto run = [&] { return bExecute ? ExecuteAdapterFirmware(*rig.pLink, &sink) : ResetAdapter(*rig.pLink, &sink); };

    QCOMPARE(run(), 0u);
    QCOMPARE(CommandsOf(*rig.pAdapter), Wire{command});
    QCOMPARE(OutSizesOf(*rig.pAdapter), QList<quint32>{24});
    QCOMPARE(sink.Take(), Disconnected());
    QVERIFY(!rig.pController->IsOpen());

    // The link is gone until the main frame connects again.
    QCOMPARE(run(), 150u);
    QCOMPARE(sink.Take(), UsbFailure());
    // Still the one command from the first run: the refused call sent nothing.
    QCOMPARE(rig.pAdapter->Commands().size(), std::size_t(1));
}

void TestFirmwareLoader::closedLink_data()
{
    QTest::addColumn<int>("nOperation");
    QTest::addColumn<bool>("bNoController");
    for (bool bNone : {false, true}) {
        const char* pszWhat = bNone ? "no controller" : "closed";
        QTest::addRow("flash, %s", pszWhat) << 0 << bNone;
        QTest::addRow("ram, %s", pszWhat) << 1 << bNone;
        QTest::addRow("execute, %s", pszWhat) << 2 << bNone;
        QTest::addRow("reset, %s", pszWhat) << 3 << bNone;
    }
}

void TestFirmwareLoader::closedLink()
{
    QFETCH(int, nOperation);
    QFETCH(bool, bNoController);

    SFirmwareRig rig;
    CMessageSink sink;
    // The file is valid, so the 150 below can come only from the link.
    const QString strPath = rig.WriteFile("fw.bin", 100);
    rig.pController->Close();
    if (bNoController)
        rig.pLink->Reset();
    // The order must match the operation numbers in closedLink_data. Only the selected entry is
    // called.
    const std::function<unsigned()> operations[] = {
        [&] { return LoadFirmwareFile(strPath, EFirmwareTarget::Flash, *rig.pLink, &sink); },
        [&] { return LoadFirmwareFile(strPath, EFirmwareTarget::Ram, *rig.pLink, &sink); },
        [&] { return ExecuteAdapterFirmware(*rig.pLink, &sink); },
        [&] { return ResetAdapter(*rig.pLink, &sink); },
    };
    QCOMPARE(operations[nOperation](), 150u);
    QCOMPARE(sink.Take(), UsbFailure());
    QVERIFY(rig.pAdapter->OutTransferSizes().empty());
}

void TestFirmwareLoader::failureMidFlash()
{
    SFirmwareRig rig;
    CMessageSink sink;
    const QString strPath = rig.WriteFile("fw.bin", 32768);

    // Begin, then the 0xF000 block goes through; the 0xE000 block's data phase fails.
    rig.pBus->ArmFault(ESimFault::Fail, 6);
    QCOMPARE(LoadFirmwareFile(strPath, EFirmwareTarget::Flash, *rig.pLink, &sink), 150u);
    QCOMPARE(sink.Take(), UsbFailure());
    QVERIFY(!rig.pController->IsOpen());
    QVERIFY(rig.pController->IsLatched());
    // The begin command, two for block 0xF000 and the first for 0xE000, whose data is the sixth
    // transfer.
    QCOMPARE(CommandsOf(*rig.pAdapter), FlashWire().mid(0, 4));

    // What was written before the failure stays; nothing is retried.
    const QByteArray flash = Bytes(rig.pAdapter->Flash());
    // Flash offset 0 is address 0x8000, so block 0xF000 starts at 0x7000.
    QCOMPARE(flash.mid(0x7000), Pattern(32768).mid(0x7000));
    QCOMPARE(flash.left(0x7000), QByteArray(0x7000, '\xFF'));
}

// A pipe reports no size: its bytes must be read to the end, never taken as an empty image
// (which would flash 0xFF over the adapter's firmware).
void TestFirmwareLoader::fileWithoutSize_data()
{
    QTest::addColumn<int>("nBytes");
    QTest::addColumn<uint>("nStatus");
    QTest::newRow("100 bytes through a pipe") << 100 << 0u;
    QTest::newRow("too long through a pipe") << 40000 << 155u;
    QTest::newRow("nothing through a pipe") << 0 << 151u;
}

void TestFirmwareLoader::fileWithoutSize()
{
    QFETCH(int, nBytes);
    QFETCH(uint, nStatus);
    const QString strFifo = QDir::temp().filePath(QStringLiteral("palomir-fw-fifo-%1").arg(getpid()));
    ::unlink(qPrintable(strFifo));
    QCOMPARE(::mkfifo(qPrintable(strFifo), 0600), 0);
    // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own
    // thread.
    std::thread writer([&] {
        const int fd = ::open(qPrintable(strFifo), O_WRONLY);
        std::vector<char> bytes(static_cast<std::size_t>(nBytes));
        for (int i = 0; i < nBytes; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
        for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
            // A pipe may accept only part of the data, so the loop resumes at the first unsent
            // byte.
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;  // the reader stopped early (file too long)
            done += static_cast<std::size_t>(n);
        }
        if (fd >= 0)
            ::close(fd);
    });
    SFirmwareImage image;
    const unsigned nResult = ReadFirmwareFile(strFifo, EFirmwareTarget::Flash, image);
    // A reader that stopped early leaves the writer blocked: drain the pipe.
    if (nResult != 0) {
        // O_NONBLOCK lets the open return even if the writer has already gone; a plain open would
        // wait for a new one.
        const int fd = ::open(qPrintable(strFifo), O_RDONLY | O_NONBLOCK);
        char sink[4096];
        // Zero means that the writer has closed its end. An empty pipe with the writer still
        // connected gives -1, so the loop keeps polling.
        while (fd >= 0 && ::read(fd, sink, sizeof sink) != 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    writer.join();
    ::unlink(qPrintable(strFifo));
    // Checked only after the join: a failing QCOMPARE returns at once, and destroying a thread
    // that is still joinable ends the program.
    QCOMPARE(nResult, nStatus);
    if (nStatus == 0) {
        QCOMPARE(image.nFileLength, std::uint32_t(nBytes));
        // Byte 99 is the last one sent; byte 100 is the first of the padding.
        QCOMPARE(image.buffer[99], std::uint8_t(99));
        QCOMPARE(image.buffer[100], std::uint8_t(0xFF));
    }
}

QTEST_GUILESS_MAIN(TestFirmwareLoader)
#include "tst_FirmwareLoader.moc"
