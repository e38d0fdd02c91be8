// The byte sources a hex view shows, without a widget: what a snapshot and a file give for
// a read anywhere around their range, that neither takes a write, and that the live drive
// source reads and writes the drive memory it is handed at each access.

#include "drive/DriveMemory.h"
#include "drive/MemoryMap.h"
#include "views/FileSource.h"
#include "views/LiveDriveSource.h"
#include "views/SnapshotSource.h"
#include "tests/drive/TransferTestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr std::uint32_t BASE = 0x20000;

// 0xA0, 0xA1, ... : every byte tells its offset.
std::vector<std::uint8_t> Pattern(std::size_t nCount)
{
    std::vector<std::uint8_t> bytes(nCount);
    for (std::size_t i = 0; i < nCount; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return bytes;
}

QByteArray ReadFrom(CByteSource& source, std::uint32_t nAddress, std::uint32_t nCount)
{
    QByteArray buffer(int(nCount), '\x5A');
    const std::uint32_t n = source.Read(nAddress, reinterpret_cast<std::uint8_t*>(buffer.data()), nCount);
    return buffer.left(int(n));
}

QByteArray PatternAt(std::uint32_t nOffset, std::uint32_t nCount)
{
    const std::vector<std::uint8_t> bytes = Pattern(nOffset + nCount);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()) + nOffset, int(nCount));
}

} // namespace

class CByteSourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void staticRead_data();
    void staticRead();
    void staticSourcesRefuseWrites();
    void unreadableFile_data();
    void unreadableFile();
    void liveReadFollowsTheMemoryHandedIn();
    void liveWritability_data();
    void liveWritability();
    void liveWrite();

private:
    QTemporaryDir m_dir;
};

void CByteSourcesTest::staticRead_data()
{
    // A snapshot of `held` bytes, or a file of that many over [BASE, BASE + range); a read of
    // `count` bytes at BASE + offset gives the pattern's bytes from offset, `got` of them.
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("range");  // -1: the snapshot's own, its bytes
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("got");

    QTest::newRow("snapshot: all of it") << false << 48 << -1 << qint64(0) << 48 << 48;
    QTest::newRow("snapshot: inside") << false << 48 << -1 << qint64(5) << 10 << 10;
    QTest::newRow("snapshot: over its end") << false << 48 << -1 << qint64(40) << 16 << 8;
    QTest::newRow("snapshot: at its end") << false << 48 << -1 << qint64(48) << 16 << 0;
    QTest::newRow("snapshot: from below its base") << false << 48 << -1 << qint64(-1) << 16 << 0;
    QTest::newRow("snapshot: shorter than its range") << false << 20 << 64 << qint64(16) << 16 << 4;
    QTest::newRow("snapshot: bytes past the range dropped") << false << 64 << 32 << qint64(16) << 32 << 16;
    QTest::newRow("file: exactly the range") << true << 64 << 64 << qint64(0) << 64 << 64;
    QTest::newRow("file: shorter, read over its end") << true << 40 << 64 << qint64(32) << 32 << 8;
    QTest::newRow("file: shorter, read past its end") << true << 40 << 64 << qint64(48) << 16 << 0;
    QTest::newRow("file: longer than the range") << true << 100 << 64 << qint64(48) << 32 << 16;
    QTest::newRow("file: empty") << true << 0 << 64 << qint64(0) << 16 << 0;
}

void CByteSourcesTest::staticRead()
{
    QFETCH(bool, file);
    QFETCH(int, held);
    QFETCH(int, range);
    QFETCH(qint64, offset);
    QFETCH(int, count);
    QFETCH(int, got);

    std::shared_ptr<CByteSource> pSource;
    if (file) {
        const QString strFile = m_dir.filePath(QStringLiteral("bytes.bin"));
        QFile out(strFile);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::vector<std::uint8_t> bytes = Pattern(std::size_t(held));
        QCOMPARE(out.write(reinterpret_cast<const char*>(bytes.data()), held), qint64(held));
        out.close();
        QString strError;
        pSource = CFileSource::Load(strFile, BASE, BASE + std::uint32_t(range), &strError);
        QVERIFY2(pSource, qPrintable(strError));
        // Read once, when made: the file may change or go afterwards.
        QVERIFY(QFile::remove(strFile));
    } else if (range < 0) {
        pSource = std::make_shared<CSnapshotSource>(BASE, Pattern(std::size_t(held)));
    } else {
        pSource = std::make_shared<CSnapshotSource>(BASE, BASE + std::uint32_t(range), Pattern(std::size_t(held)));
    }

    QCOMPARE(pSource->BaseAddress(), BASE);
    QCOMPARE(pSource->EndAddress(), BASE + std::uint32_t(range < 0 ? held : range));
    QVERIFY(!pSource->IsLive());
    const QByteArray read = ReadFrom(*pSource, std::uint32_t(BASE + offset), std::uint32_t(count));
    QCOMPARE(read.size(), got);
    if (got > 0)
        QCOMPARE(read, PatternAt(std::uint32_t(offset), std::uint32_t(got)));
}

void CByteSourcesTest::staticSourcesRefuseWrites()
{
    const QString strFile = m_dir.filePath(QStringLiteral("refuse.bin"));
    QFile out(strFile);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QByteArray(32, '\x11'));
    out.close();
    const std::shared_ptr<CByteSource> sources[] = {
        std::make_shared<CSnapshotSource>(BASE, Pattern(32)),
        CFileSource::Load(strFile, BASE, BASE + 32),
    };
    for (const auto& pSource : sources) {
        QVERIFY(pSource);
        QSignalSpy spy(pSource.get(), &CByteSource::Changed);
        const QByteArray before = ReadFrom(*pSource, BASE, 32);
        for (const std::uint32_t nAddress : {BASE, BASE + 31})
            QVERIFY(!pSource->CanWriteAt(nAddress));
        QVERIFY(!pSource->Write(BASE + 3, 0x00));
        QCOMPARE(ReadFrom(*pSource, BASE, 32), before);
        QCOMPARE(spy.size(), 0);
    }
    // A snapshot at the top of the address space stops at its last address.
    const CSnapshotSource top(0xFFFFFFF0u, Pattern(32));
    QCOMPARE(top.EndAddress(), 0xFFFFFFFFu);
    QCOMPARE(top.Bytes().size(), std::size_t(15));
}

void CByteSourcesTest::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("missing.bin");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void CByteSourcesTest::unreadableFile()
{
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    QString strError;
    QVERIFY(!CFileSource::Load(m_dir.filePath(name), BASE, BASE + 64, &strError));
    QVERIFY(!strError.isEmpty());
    QVERIFY(!CFileSource::Load(m_dir.filePath(name), BASE, BASE + 64));
}

// Each access asks for the memory to use then: a new controller is used from the next access
// on, with the preamble before the read as the view always sent it.
void CByteSourcesTest::liveReadFollowsTheMemoryHandedIn()
{
    auto pBus = std::make_shared<CSimBus>();
    auto pAdapter = pBus->AddAdapter();
    auto pFirst = std::make_shared<CUsbController>(pBus);
    pFirst->Open();
    pAdapter->SetDriveBytes(0x8010, Pattern(8));
    pAdapter->ClearLog();
    CMessageLog log;
    UsbControllerPtr pNow = pFirst;
    int nAsked = 0;
    CLiveDriveSource source(0x8000, 0x10000, [&] {
        ++nAsked;
        return CDriveMemory(pNow, nullptr, log.Relay());
    });
    QVERIFY(source.IsLive());
    QCOMPARE(source.BaseAddress(), 0x8000u);
    QCOMPARE(source.EndAddress(), 0x10000u);

    QCOMPARE(ReadFrom(source, 0x8010, 8), PatternAt(0, 8));
    QCOMPARE(nAsked, 1);
    const auto commands = pAdapter->Commands();
    QCOMPARE(commands.size(), std::size_t(3));
    QCOMPARE(commands[0].nParam[0], 0x82BEu);
    QCOMPARE(commands[1].nParam[0], 0x82B6u);
    QCOMPARE(commands[2].nCode, 1001u);
    QCOMPARE(commands[2].nParam[0], 0x8010u);
    QCOMPARE(commands[2].nParam[1], 8u);

    // Past the range's end as well: a view reads whole rows.
    QCOMPARE(ReadFrom(source, 0xFFF8, 16).size(), 16);

    // The first link closes, another takes its place.
    pFirst->Close();
    QCOMPARE(ReadFrom(source, 0x8010, 8).size(), 0);
    auto pSecond = std::make_shared<CUsbController>(pBus);
    pSecond->Open();
    pNow = pSecond;
    QCOMPARE(ReadFrom(source, 0x8010, 8), PatternAt(0, 8));
    QCOMPARE(nAsked, 4);
    log.Deliver();
    QVERIFY(log.Names().isEmpty());
}

void CByteSourcesTest::liveWritability_data()
{
    QTest::addColumn<uint>("address");
    QTest::addColumn<bool>("writable");
    QTest::newRow("internal RAM, first") << WINDOW_RAM_INTERNAL.nFirst << true;
    QTest::newRow("internal RAM, last") << WINDOW_RAM_INTERNAL.nLast << true;
    QTest::newRow("external RAM") << WINDOW_RAM_EXTERNAL.nFirst + 5 << true;
    QTest::newRow("ROM") << WINDOW_ROM.nFirst << false;
    QTest::newRow("ROM, last") << WINDOW_ROM.nLast << false;
    QTest::newRow("below internal RAM") << WINDOW_RAM_INTERNAL.nFirst - 1 << false;
}

void CByteSourcesTest::liveWritability()
{
    QFETCH(uint, address);
    QFETCH(bool, writable);
    int nAsked = 0;
    const CLiveDriveSource source(0, 0xFFFFFFFF, [&] {
        ++nAsked;
        return CDriveMemory(nullptr, nullptr, nullptr);
    });
    QCOMPARE(source.CanWriteAt(address), writable);
    QCOMPARE(nAsked, 0);  // a rule of the memory map, not a question to the drive
}

// A typed byte: the preamble and the write; Changed() only when it reached the drive, and a
// failure reported by the drive memory as every failure is.
void CByteSourcesTest::liveWrite()
{
    auto pBus = std::make_shared<CSimBus>();
    auto pAdapter = pBus->AddAdapter();
    auto pController = std::make_shared<CUsbController>(pBus);
    pController->Open();
    pAdapter->ClearLog();
    CMessageLog log;
    CLiveDriveSource source(0x8000, 0x10000, [&] { return CDriveMemory(pController, nullptr, log.Relay()); });
    QSignalSpy spy(&source, &CByteSource::Changed);

    QVERIFY(source.Write(0x8123, 0x5C));
    QCOMPARE(pAdapter->DriveByte(0x8123), std::uint8_t(0x5C));
    QCOMPARE(spy.size(), 1);
    const auto commands = pAdapter->Commands();
    QCOMPARE(commands.size(), std::size_t(3));
    QCOMPARE(commands[0].nParam[0], 0x82BEu);
    QCOMPARE(commands[1].nParam[0], 0x82B6u);
    QCOMPARE(commands[2].nCode, 1000u);
    QCOMPARE(commands[2].nParam[0], 0x8123u);
    QCOMPARE(commands[2].nParam[1], 0x5Cu);

    pController->Close();
    QVERIFY(!source.Write(0x8124, 0x01));
    QCOMPARE(spy.size(), 1);
    log.Deliver();
    QCOMPARE(log.Names(), QStringList({QStringLiteral("error 150"), QStringLiteral("disconnected")}));
}

QTEST_MAIN(CByteSourcesTest)
#include "tst_ByteSources.moc"
