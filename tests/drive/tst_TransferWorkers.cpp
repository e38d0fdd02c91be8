// The download and upload workers against the simulated adapter: what goes over the wire,
// what lands in the file or the drive, and what the main frame is told.

#include "TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/MemoryMap.h"
#include "drive/UploadWorker.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

QByteArray Pattern(int nSize, int nSeed = 0)
{
    QByteArray bytes(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        bytes[i] = char((i * 13 + (i >> 8) + nSeed) & 0xFF);
    return bytes;
}

QByteArray DriveBytes(const CSimAdapter& adapter, std::uint32_t nAddress, std::uint32_t nCount)
{
    const auto v = adapter.DriveBytes(nAddress, nCount);
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

void SetDrive(CSimAdapter& adapter, std::uint32_t nAddress, const QByteArray& bytes)
{
    adapter.SetDriveBytes(nAddress, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool IsPreamble(const std::vector<SSimCommand>& cmds)
{
    return cmds.size() >= 2 && cmds[0].nCode == 1000 && cmds[0].nParam[0] == 0x82BE && cmds[0].nParam[1] == 0x41
        && cmds[0].nParam[2] == 1 && cmds[1].nCode == 1000 && cmds[1].nParam[0] == 0x82B6
        && cmds[1].nParam[1] == 0x41 && cmds[1].nParam[2] == 1;
}

// The (address, count) of every read command.
QList<QPair<uint, uint>> Reads(const std::vector<SSimCommand>& cmds)
{
    QList<QPair<uint, uint>> out;
    for (const auto& c : cmds) {
        if (c.nCode == 1001)
            out.append({c.nParam[0], c.nParam[1]});
    }
    return out;
}

// What a worker posts: the opening reset, its progress steps, then the tail.
QStringList Run(int nSteps, const QStringList& tail)
{
    QStringList out{"progress"};
    for (int i = 0; i < nSteps; ++i)
        out << "step";
    return out + tail;
}

constexpr std::uint32_t kRomSize = 0x20000;
constexpr std::uint32_t kRomChunk = (kRomSize + 9) / 10;  // 13108

} // namespace

class TestTransferWorkers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void download_data();
    void download();
    void downloadCancel_data();
    void downloadCancel();
    void downloadUsbFailure_data();
    void downloadUsbFailure();
    void downloadWithoutAdapter_data();
    void downloadWithoutAdapter();
    void downloadFileError_data();
    void downloadFileError();
    void downloadPartialNameTaken_data();
    void downloadPartialNameTaken();

    void upload_data();
    void upload();
    void uploadCancel_data();
    void uploadCancel();
    void uploadUnreadableFile();
    void uploadUsbFailure();

    void linkReplacedMidRun_data();
    void linkReplacedMidRun();

    void hotplugDuringUpload_data();
    void hotplugDuringUpload();

private:
    QString Path(const QString& name) const { return m_pDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
    CCancelToken m_cancel;  // the jobs' token
};

void TestTransferWorkers::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pLog->SetLink(m_pRig->pLink);
    m_cancel = CCancelToken();
}

void TestTransferWorkers::cleanup()
{
    m_pLog.reset();
    m_pRig.reset();
    m_pDir.reset();
}

void TestTransferWorkers::download_data()
{
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    QTest::addColumn<QList<uint>>("chunks");

    QTest::newRow("one byte") << 0x8000u << 0x8000u << QList<uint>{1};
    QTest::newRow("five bytes, chunk of one") << 0x8010u << 0x8014u << QList<uint>{1, 1, 1, 1, 1};
    QList<uint> ram(9, 3277);
    ram << 3275;
    QTest::newRow("internal RAM window") << 0x8000u << 0xFFFFu << ram;
    QTest::newRow("ROM tail, 16 bytes in 8 steps") << 0x9FFF0u << 0x9FFFFu << QList<uint>(8, 2);
}

void TestTransferWorkers::download()
{
    QFETCH(uint, start);
    QFETCH(uint, end);
    QFETCH(QList<uint>, chunks);
    const int nCount = int(end - start + 1);
    if (start < 0x80000)
        SetDrive(*m_pRig->pAdapter, start, Pattern(nCount, 5));
    const QString strFile = Path("dump.bin");
    QVERIFY(WriteFile(strFile, "the previous download, replaced"));

    DownloadThreadProc(LogJob(*m_pLog, strFile, start, end, m_cancel));
    m_pLog->Deliver();

    const auto cmds = m_pRig->Commands();
    QVERIFY(IsPreamble(cmds));
    QList<QPair<uint, uint>> expected;
    uint nOffset = 0;
    for (uint n : chunks) {
        expected.append({start + nOffset, n});
        nOffset += n;
    }
    QCOMPARE(Reads(cmds), expected);
    QCOMPARE(cmds.size(), size_t(2 + chunks.size()));

    QCOMPARE(ReadFile(strFile), DriveBytes(*m_pRig->pAdapter, start, nCount));
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dump.bin"});
    QCOMPARE(m_pLog->Names(), Run(int(chunks.size()), {"progress", "finished download"}));
}

void TestTransferWorkers::downloadCancel_data()
{
    // A ROM chunk of 13108 bytes is four read commands: 4096, 4096, 4096 and 820 bytes.
    QTest::addColumn<int>("cancelAt");  // range offset of the read under way; -1: before the start
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("savedChunks");
    QTest::addColumn<int>("readsAfter");  // read commands from the one under way on

    // A chunk's reads go out two blocks to a queued sequence: "Cancel" stops before the next
    // sequence, so the first read of a sequence has its second behind it.
    QTest::newRow("before the first chunk") << -1 << 0 << 0 << 0;
    QTest::newRow("first read of chunk 1") << 0 << 1 << 0 << 2;
    QTest::newRow("second read of chunk 4") << int(3 * kRomChunk + 4096) << 4 << 3 << 1;
    QTest::newRow("last read of chunk 9") << int(8 * kRomChunk + 12288) << 9 << 9 << 1;
    QTest::newRow("first read of the last chunk") << int(9 * kRomChunk) << 10 << 9 << 2;
}

void TestTransferWorkers::downloadCancel()
{
    QFETCH(int, cancelAt);
    QFETCH(int, steps);
    QFETCH(int, savedChunks);
    QFETCH(int, readsAfter);
    const QString strFile = Path("rom.bin");
    QVERIFY(WriteFile(strFile, "the previous download"));

    // "Cancel" arrives while a read command is under way: the flag is raised from the
    // worker's own thread as that command goes out. The worker stops before the next sequence;
    // a chunk cut short is not saved.
    std::size_t nCommandsBefore = 0;
    if (cancelAt < 0) {
        m_cancel.Cancel();
    } else {
        const std::uint32_t nTrigger = 0x80000 + std::uint32_t(cancelAt);
        m_pRig->pTap->SetHook([&, nTrigger](const SSimCommand& c) {
            if (c.nCode == 1001 && c.nParam[0] == nTrigger) {
                nCommandsBefore = m_pRig->Commands().size();
                m_cancel.Cancel();
            }
        });
    }
    DownloadThreadProc(LogJob(*m_pLog, strFile, 0x80000, 0x9FFFF, m_cancel));
    m_pLog->Deliver();

    // The chosen name keeps what it held; the whole chunks read go beside it.
    const std::uint32_t nSaved = std::uint32_t(savedChunks) * kRomChunk;
    QCOMPARE(ReadFile(strFile), QByteArray("the previous download"));
    QCOMPARE(QFile::exists(strFile + ".partial"), nSaved > 0);
    if (nSaved > 0)
        QCOMPARE(ReadFile(strFile + ".partial"), DriveBytes(*m_pRig->pAdapter, 0x80000, nSaved));
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden).size(), nSaved > 0 ? 2 : 1);
    const auto cmds = m_pRig->Commands();
    QVERIFY(IsPreamble(cmds));
    if (cancelAt >= 0)
        QCOMPARE(cmds.size() - nCommandsBefore, std::size_t(readsAfter));  // the sequence in hand, no more
    else
        QCOMPARE(cmds.size(), std::size_t(2));
    QStringList tail{"progress", "finished download"};
    if (nSaved > 0)
        tail.prepend(QStringLiteral("kept %1 of 131,072 bytes in %2.partial")
                         .arg(QLocale(QLocale::English).toString(nSaved), strFile));
    QCOMPARE(m_pLog->Names(), Run(steps, tail));
}

void TestTransferWorkers::downloadUsbFailure_data()
{
    // 0x8000 bytes: two preamble transfers, then a command and a read per chunk of 3277.
    QTest::addColumn<uint>("failingTransfer");
    QTest::addColumn<int>("savedBytes");

    QTest::newRow("first preamble write") << 1u << 0;
    QTest::newRow("second preamble write") << 2u << 0;
    QTest::newRow("first chunk's command") << 3u << 0;
    QTest::newRow("first chunk's read") << 4u << 0;
    QTest::newRow("second chunk's command") << 5u << 3277;
    QTest::newRow("fifth chunk's read") << 12u << 4 * 3277;
    QTest::newRow("last chunk's read") << 22u << 9 * 3277;
}

void TestTransferWorkers::downloadUsbFailure()
{
    QFETCH(uint, failingTransfer);
    QFETCH(int, savedBytes);
    SetDrive(*m_pRig->pAdapter, 0x8000, Pattern(0x8000, 9));
    const QString strFile = Path("ram.bin");
    const QByteArray old = Pattern(0x8000, 1);
    QVERIFY(WriteFile(strFile, old));
    const auto pController = m_pRig->Current();
    m_pRig->pBus->ArmFault(ESimFault::Fail, failingTransfer);

    DownloadThreadProc(LogJob(*m_pLog, strFile, 0x8000, 0xFFFF, m_cancel));
    m_pLog->Deliver();

    QCOMPARE(ReadFile(strFile), old);
    QCOMPARE(QFile::exists(strFile + ".partial"), savedBytes > 0);
    QStringList tail{"error 150", "disconnected", "progress", "finished download"};
    if (savedBytes > 0) {
        const QByteArray saved = ReadFile(strFile + ".partial");
        QCOMPARE(saved.size(), savedBytes);
        // The drive as read, the preamble's two writes included.
        QCOMPARE(saved, DriveBytes(*m_pRig->pAdapter, 0x8000, std::uint32_t(savedBytes)));
        tail.insert(2, QStringLiteral("kept %1 of 32,768 bytes in %2.partial")
                           .arg(QLocale(QLocale::English).toString(savedBytes), strFile));
    }
    const int nSteps = savedBytes / 3277 + (failingTransfer > 2 ? 1 : 0);
    QCOMPARE(m_pLog->Names(), Run(nSteps, tail));
    QVERIFY(!pController->IsOpen());
    // The failure names its transfer; a run that read anything says how far it got.
    QCOMPARE(m_pLog->Reasons(), QStringList{QStringLiteral("transfer %1 failed (status 0xE0001000)").arg(failingTransfer)});
    const QStringList results{QStringLiteral("Download stopped after %1 of 32,768 bytes from 0x8000")
                                  .arg(QLocale(QLocale::English).toString(savedBytes))};
    QCOMPARE(m_pLog->Results(), savedBytes > 0 ? results : QStringList());
}

void TestTransferWorkers::downloadWithoutAdapter_data()
{
    QTest::addColumn<bool>("controllerExists");
    QTest::newRow("closed controller") << true;
    QTest::newRow("no controller at all") << false;
}

void TestTransferWorkers::downloadWithoutAdapter()
{
    QFETCH(bool, controllerExists);
    m_pRig->pLink->Exchange(controllerExists ? std::make_shared<CUsbController>(m_pRig->pTap) : nullptr);
    const QString strFile = Path("old.bin");
    QVERIFY(WriteFile(strFile, "old contents"));

    DownloadThreadProc(LogJob(*m_pLog, strFile, 0x80000, 0x800FF, m_cancel));
    m_pLog->Deliver();

    QCOMPARE(ReadFile(strFile), QByteArray("old contents"));  // not even touched
    QCOMPARE(m_pLog->Names(), (QStringList{"progress", "error 150", "disconnected", "progress", "finished download"}));
    QVERIFY(m_pRig->Commands().empty());
}

void TestTransferWorkers::downloadFileError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");  // what the reason says after the name
    QTest::newRow("missing folder") << "no/such/folder/dump.bin" << "No such file or directory";
    QTest::newRow("a folder") << "." << "Is a directory";
    QTest::newRow("a name too long to create") << QString(300, QLatin1Char('n')) << "File name too long";
}

// An output that cannot be written is found before the drive is read.
void TestTransferWorkers::downloadFileError()
{
    QFETCH(QString, name);
    const QString strFile = Path(name);

    DownloadThreadProc(LogJob(*m_pLog, strFile, 0x80000, 0x80009, m_cancel));
    m_pLog->Deliver();

    QVERIFY(m_pRig->Commands().empty());
    QCOMPARE(m_pLog->Names(), Run(0, {"error 151", "progress", "finished download"}));
    QFETCH(QString, cause);
    QCOMPARE(m_pLog->Reasons(), QStringList{"Cannot create " + strFile + ": " + cause});
    QCOMPARE(m_pLog->Results(), QStringList());
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestTransferWorkers::downloadPartialNameTaken_data()
{
    QTest::addColumn<QStringList>("taken");  // names beside the target that exist already
    QTest::addColumn<QString>("partial");    // where the chunks go

    QTest::newRow("free") << QStringList{} << "f.bin.partial";
    QTest::newRow(".partial taken") << QStringList{"f.bin.partial"} << "f.bin.partial.1";
    QTest::newRow(".partial and .1 taken") << QStringList{"f.bin.partial", "f.bin.partial.1"} << "f.bin.partial.2";
    QTest::newRow(".partial a link") << QStringList{"f.bin.partial -> elsewhere.bin"} << "f.bin.partial.1";
    QTest::newRow(".partial a dangling link") << QStringList{"f.bin.partial -> missing.bin"} << "f.bin.partial.1";
}

// The partial file is always created new: an earlier one, or a link, is never written.
void TestTransferWorkers::downloadPartialNameTaken()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, partial);
    QVERIFY(WriteFile(Path("elsewhere.bin"), "not to be written"));
    for (const QString& name : taken) {
        if (name.contains(" -> "))
            QVERIFY(QFile::link(Path(name.section(" -> ", 1)), Path(name.section(" -> ", 0, 0))));
        else
            QVERIFY(WriteFile(Path(name), name.toLatin1()));
    }
    m_pRig->pBus->ArmFault(ESimFault::Fail, 5);  // the second chunk's command

    DownloadThreadProc(LogJob(*m_pLog, Path("f.bin"), 0x80000, 0x80009, m_cancel));
    m_pLog->Deliver();

    QVERIFY(!QFile::exists(Path("f.bin")));
    QCOMPARE(ReadFile(Path(partial)), DriveBytes(*m_pRig->pAdapter, 0x80000, 1));
    QVERIFY(m_pLog->Has(QStringLiteral("kept 1 of 10 bytes in ") + Path(partial)));
    QCOMPARE(ReadFile(Path("elsewhere.bin")), QByteArray("not to be written"));
    QVERIFY(!QFile::exists(Path("missing.bin")));
    for (const QString& name : taken) {
        if (!name.contains(" -> "))
            QCOMPARE(ReadFile(Path(name)), name.toLatin1());
    }
}

void TestTransferWorkers::upload_data()
{
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("note");  // empty: none

    const QByteArray window = Pattern(0x8000, 3);
    QTest::newRow("whole internal RAM window") << 0x8000u << 0xFFFFu << window << window << 10 << "";
    const QByteArray sixteen = Pattern(16, 7);
    QTest::newRow("short file padded with zeros") << 0x8000u << 0x80FFu << sixteen
                                                  << sixteen + QByteArray(240, '\0') << 10 << "";
    QTest::newRow("range shorter than the file") << 0x400000u << 0x400003u << sixteen << sixteen.left(4) << 4
                                                 << "note: the range holds 4 of the file's 16 bytes";
    const QByteArray kilobyte = Pattern(1024, 9);
    QTest::newRow("range of 16 of 1,024 bytes") << 0x400000u << 0x40000Fu << kilobyte << kilobyte.left(16) << 8
                                               << "note: the range holds 16 of the file's 1,024 bytes";
    QTest::newRow("empty file, length 4") << 0x8000u << 0x8003u << QByteArray() << QByteArray(4, '\0') << 4 << "";
    QTest::newRow("empty file, file length") << 0x8000u << 0x7FFFu << QByteArray() << QByteArray() << 0 << "";
}

void TestTransferWorkers::upload()
{
    QFETCH(uint, start);
    QFETCH(uint, end);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    QFETCH(int, steps);
    QFETCH(QString, note);
    const QString strFile = Path("up.bin");
    QVERIFY(WriteFile(strFile, file));
    // Old contents everywhere, so that written zeros show.
    SetDrive(*m_pRig->pAdapter, start, QByteArray(int(written.size()) + 16, char(0xEE)));
    m_pRig->pAdapter->ClearLog();

    UploadThreadProc(LogJob(*m_pLog, strFile, start, end, m_cancel));
    m_pLog->Deliver();

    const auto cmds = m_pRig->Commands();
    QVERIFY(IsPreamble(cmds));
    QCOMPARE(cmds.size(), size_t(2 + written.size()));
    for (int i = 0; i < written.size(); ++i) {
        const SSimCommand& c = cmds[size_t(2 + i)];
        QVERIFY2(c.nCode == 1000 && c.nParam[0] == start + uint(i) && c.nParam[1] == uchar(written[i])
                     && c.nParam[2] == 1,
                 qPrintable(QStringLiteral("byte %1").arg(i)));
    }
    QCOMPARE(DriveBytes(*m_pRig->pAdapter, start, std::uint32_t(written.size())), written);
    const std::uint32_t nAfter = start + std::uint32_t(written.size());
    if (FindWindow(nAfter, EDriveOperation::Upload) != nullptr)
        QCOMPARE(m_pRig->pAdapter->DriveByte(nAfter), std::uint8_t(0xEE));
    const QStringList tail = note.isEmpty() ? QStringList{"progress", "update", "finished upload"}
                                            : QStringList{note, "progress", "update", "finished upload"};
    QCOMPARE(m_pLog->Names(), Run(steps, tail));
    // The file's bytes that the range could not take are the note's, not the result's.
    QCOMPARE(m_pLog->Results(), QStringList{QStringLiteral("Uploaded %1 bytes to %2")
                                                .arg(GroupedCount(std::uint64_t(written.size())),
                                                     QString::asprintf("0x%X", start))});
}

void TestTransferWorkers::uploadUnreadableFile()
{
    UploadThreadProc(LogJob(*m_pLog, Path("missing.bin"), 0x8000, 0x80FF, m_cancel));
    m_pLog->Deliver();

    QVERIFY(m_pRig->Commands().empty());  // not even the preamble
    QCOMPARE(m_pLog->Names(), (QStringList{"progress", "error 151", "progress", "update", "finished upload"}));
    QCOMPARE(m_pLog->Reasons(), QStringList{"Cannot read " + Path("missing.bin") + ": No such file or directory"});
    QCOMPARE(m_pLog->Results(), QStringList());
}

void TestTransferWorkers::uploadCancel_data()
{
    // The internal RAM window in chunks of 3277 one-byte commands, queued in windows of 76
    // from the start of each chunk, or one at a time.
    QTest::addColumn<uint>("queue");
    QTest::addColumn<int>("cancelAt");  // offset of the byte being written
    QTest::addColumn<int>("steps");

    for (const uint nQueue : {1u, USB_QUEUE_DEPTH_DEFAULT}) {
        const char* pszQueue = nQueue == 1 ? "one at a time" : "queued";
        QTest::addRow("%s, first byte", pszQueue) << nQueue << 0 << 1;
        QTest::addRow("%s, middle of chunk 2", pszQueue) << nQueue << 3277 + 1500 << 2;
        QTest::addRow("%s, last byte of a window", pszQueue) << nQueue << 3277 + 2 * 76 - 1 << 2;
        QTest::addRow("%s, last byte of chunk 5", pszQueue) << nQueue << 5 * 3277 - 1 << 5;
        QTest::addRow("%s, first byte of the last chunk", pszQueue) << nQueue << 9 * 3277 << 10;
    }
}

void TestTransferWorkers::uploadCancel()
{
    QFETCH(uint, queue);
    QFETCH(int, cancelAt);
    QFETCH(int, steps);
    m_pRig.reset();
    m_pRig = std::make_unique<SSimRig>(queue);
    m_pLog->SetLink(m_pRig->pLink);
    const QString strFile = Path("up.bin");
    QVERIFY(WriteFile(strFile, Pattern(0x8000, 4)));
    SetDrive(*m_pRig->pAdapter, 0x8000, QByteArray(0x8000, char(0xEE)));
    m_pRig->pAdapter->ClearLog();

    std::size_t nCommandsBefore = 0;
    const std::uint32_t nTrigger = 0x8000 + std::uint32_t(cancelAt);
    m_pRig->pTap->SetHook([&](const SSimCommand& c) {
        if (c.nCode == 1000 && c.nParam[0] == nTrigger && c.nParam[2] == 1) {
            nCommandsBefore = m_pRig->Commands().size();
            m_cancel.Cancel();
        }
    });
    UploadThreadProc(LogJob(*m_pLog, strFile, 0x8000, 0xFFFF, m_cancel));
    m_pLog->Deliver();

    // The window in hand is finished; nothing after it. One at a time, that is the byte in
    // hand.
    const int nWindow = int(m_pRig->Current()->WriteWindow());
    QCOMPARE(nWindow, queue == 1 ? 1 : int(ADAPTER_WRITE_WINDOW));
    const int nChunkStart = (steps - 1) * 3277;
    const int nChunkEnd = std::min(nChunkStart + 3277, 0x8000);
    const int nWritten = std::min(nChunkStart + ((cancelAt - nChunkStart) / nWindow + 1) * nWindow, nChunkEnd);
    QVERIFY(nWritten - cancelAt <= nWindow);
    QCOMPARE(m_pRig->Commands().size() - nCommandsBefore, std::size_t(nWritten - cancelAt));
    QCOMPARE(DriveBytes(*m_pRig->pAdapter, 0x8000, std::uint32_t(nWritten)), Pattern(nWritten, 4));
    QCOMPARE(m_pRig->pAdapter->DriveByte(0x8000 + std::uint32_t(nWritten)), std::uint8_t(0xEE));
    QCOMPARE(m_pLog->Names(), Run(steps, {"progress", "update", "finished upload"}));
}

void TestTransferWorkers::linkReplacedMidRun_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<uint>("afterTransfer");  // the link goes once this transfer is done
    QTest::addColumn<bool>("reconnect");      // false: only closed, as on removal
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("done");            // bytes saved or written
    QTest::addColumn<uint>("queue");          // the controller's queue depth

    // Download of the ROM window: two preamble transfers, then eight per chunk of 13108.
    const uint nQueued = USB_QUEUE_DEPTH_DEFAULT;
    QTest::newRow("download, reconnect after chunk 1") << false << 10u << true << 2 << int(kRomChunk) << nQueued;
    // Reads go out two blocks to a queued sequence, which holds the link: the frame's Close
    // comes between two sequences, here after chunk 1's first.
    QTest::newRow("download, reconnect within chunk 1") << false << 6u << true << 1 << 0 << nQueued;
    QTest::newRow("download, removal after chunk 1") << false << 10u << false << 2 << int(kRomChunk) << nQueued;
    // Upload of 100 bytes: two preamble transfers, then ten per chunk of 10. Queued, a chunk
    // is one window, which the frame's Close waits for; one at a time it can come between
    // two bytes.
    QTest::newRow("upload, reconnect after chunk 1") << true << 12u << true << 2 << 10 << nQueued;
    QTest::newRow("upload, reconnect within chunk 1") << true << 7u << true << 1 << 5 << 1u;
    QTest::newRow("upload, removal after chunk 4") << true << 42u << false << 5 << 40 << nQueued;
    QTest::newRow("upload one at a time, removal after chunk 4") << true << 42u << false << 5 << 40 << 1u;
}

void TestTransferWorkers::linkReplacedMidRun()
{
    QFETCH(bool, upload);
    QFETCH(uint, afterTransfer);
    QFETCH(bool, reconnect);
    QFETCH(int, steps);
    QFETCH(int, done);
    QFETCH(uint, queue);
    m_pRig.reset();
    m_pRig = std::make_unique<SSimRig>(queue);
    m_pLog->SetLink(m_pRig->pLink);
    const QString strFile = Path(upload ? "up.bin" : "rom.bin");
    if (upload)
        QVERIFY(WriteFile(strFile, Pattern(100, 6)));
    const auto pFirst = m_pRig->Current();

    // The frame's reconnect or removal, between two of the worker's commands: the hook runs
    // on the worker's thread once the transfer is done, as the frame's Close would once it
    // got the link.
    m_pRig->pTap->SetAfterHook([&](std::uint32_t nTransfer) {
        if (nTransfer != afterTransfer)
            return;
        if (reconnect)
            m_pRig->Replace();
        else
            m_pRig->Removal();
    });
    if (upload)
        UploadThreadProc(LogJob(*m_pLog, strFile, 0x8000, 0x8063, m_cancel));
    else
        DownloadThreadProc(LogJob(*m_pLog, strFile, 0x80000, 0x9FFFF, m_cancel));
    m_pLog->Deliver();

    // Nothing went out after the link was gone, and nothing over the new one.
    QCOMPARE(m_pRig->pTap->Transfers(), std::uint32_t(afterTransfer));
    QCOMPARE(m_pRig->pNewTap->Transfers(), 0u);
    QVERIFY(!pFirst->IsOpen());
    if (reconnect) {
        QVERIFY(m_pRig->Current() != pFirst);
        QVERIFY(m_pRig->Current()->IsOpen());
    }
    if (upload) {
        QCOMPARE(DriveBytes(*m_pRig->pAdapter, 0x8000, 100), Pattern(done, 6) + QByteArray(100 - done, '\0'));
    } else {
        QVERIFY(!QFile::exists(strFile));
        QCOMPARE(QFile::exists(strFile + ".partial"), done > 0);
        QCOMPARE(ReadFile(strFile + ".partial"), DriveBytes(*m_pRig->pAdapter, 0x80000, std::uint32_t(done)));
    }
    // The new link's indicator is the frame's business: a replaced link reports only 150.
    QStringList tail{"error 150"};
    if (!reconnect)
        tail << "disconnected";
    if (!upload && done > 0)
        tail << QStringLiteral("kept %1 of 131,072 bytes in %2.partial")
                    .arg(QLocale(QLocale::English).toString(done), strFile);
    tail << "progress";
    if (upload)
        tail << "update";
    tail << (upload ? "finished upload" : "finished download");
    QCOMPARE(m_pLog->Names(), Run(steps, tail));
}

void TestTransferWorkers::uploadUsbFailure()
{
    const QString strFile = Path("up.bin");
    // Longer than the range, but the range never came to hold its bytes: no note.
    QVERIFY(WriteFile(strFile, Pattern(200, 1)));
    // Preamble (2), then one transfer per byte: byte 34, in the fourth chunk of ten, fails.
    m_pRig->pBus->ArmFault(ESimFault::Fail, 2 + 35);

    UploadThreadProc(LogJob(*m_pLog, strFile, 0x8000, 0x8063, m_cancel));
    m_pLog->Deliver();

    QCOMPARE(DriveBytes(*m_pRig->pAdapter, 0x8000, 35), Pattern(34, 1) + QByteArray(1, '\0'));
    QCOMPARE(m_pLog->Names(), Run(4, {"error 150", "disconnected", "progress", "update", "finished upload"}));
}

void TestTransferWorkers::hotplugDuringUpload_data()
{
    QTest::addColumn<bool>("arrival");
    QTest::newRow("adapter removed") << false;
    QTest::newRow("adapter arrives, controller replaced") << true;
}

void TestTransferWorkers::hotplugDuringUpload()
{
    QFETCH(bool, arrival);
    const QString strFile = Path("up.bin");
    QVERIFY(WriteFile(strFile, Pattern(0x8000, 2)));
    m_pRig->pBus->SetLinkDelay(40);

    std::thread worker(UploadThreadProc, LogJob(*m_pLog, strFile, 0x8000, 0xFFFF, m_cancel));
    const bool bStarted = QTest::qWaitFor([&] { return m_pRig->Commands().size() > 200; }, 20000);
    if (arrival)
        m_pRig->Arrival();
    else
        m_pRig->Removal();
    QTRY_VERIFY_WITH_TIMEOUT(m_pLog->Has("finished upload"), 60000);
    worker.join();
    QVERIFY(bStarted);

    // Either way the upload stops on the link it started with; a new one carries nothing.
    const QStringList names = m_pLog->Names();
    QStringList tail{"error 150"};
    if (!arrival)
        tail << "disconnected";
    tail << "progress" << "update" << "finished upload";
    QCOMPARE(names.mid(names.size() - tail.size()), tail);
    QCOMPARE(m_pRig->pNewTap->Transfers(), 0u);
    QCOMPARE(m_pRig->pAdapter->DriveByte(0xFFFF), std::uint8_t(0));
}

QTEST_GUILESS_MAIN(TestTransferWorkers)
#include "tst_TransferWorkers.moc"
