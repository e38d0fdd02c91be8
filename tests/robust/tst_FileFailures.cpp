// Files that fail under the workers: a download whose target is a full device, whose disk
// fills up or whose folder vanishes while the drive is read reports 151 and leaves no file
// that looks complete, nor a partial file that looks like the chunks read; an upload or script file that cannot be read reports 151 and sends
// nothing to the drive.

#include "tests/drive/TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/ScriptWorker.h"
#include "drive/UploadWorker.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool IsCharDevice(const QString& strPath)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(strPath).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Limits the size of any file this process writes, as a disk that fills up would; writes past
// it fail with EFBIG instead of raising SIGXFSZ.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        m_bSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_old = {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_bSet = false;
};

enum class ETarget
{
    FullDevice,     // every write fails with "no space left"
    DiskFillsUp,    // the first bytes go down, then the disk is full
    FolderVanishes, // the folder is removed while the drive is read
};

} // namespace

Q_DECLARE_METATYPE(ETarget)

class TestFileFailures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadTarget_data();
    void downloadTarget();
    void partialDownloadTarget_data();
    void partialDownloadTarget();
    void unreadableUpload_data();
    void unreadableUpload();
    void unreadableScript();

private:
    STransferJob NewParams(const QString& strPath, std::uint32_t nStart, std::uint32_t nEnd) const;

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
};

void TestFileFailures::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pLog->SetLink(m_pRig->pLink);
}

void TestFileFailures::cleanup()
{
    m_pLog.reset();
    m_pRig.reset();
    m_pDir.reset();
}

STransferJob TestFileFailures::NewParams(const QString& strPath, std::uint32_t nStart, std::uint32_t nEnd) const
{
    return LogJob(*m_pLog, strPath, nStart, nEnd);
}

void TestFileFailures::downloadTarget_data()
{
    QTest::addColumn<ETarget>("target");
    QTest::newRow("full device") << ETarget::FullDevice;
    QTest::newRow("disk fills up") << ETarget::DiskFillsUp;
    QTest::newRow("folder vanishes") << ETarget::FolderVanishes;
}

void TestFileFailures::downloadTarget()
{
    QFETCH(ETarget, target);
    QString strFile = m_pDir->filePath("dump.bin");
    const QByteArray old("the previous download");
    std::unique_ptr<CFileSizeLimit> pLimit;
    switch (target) {
    case ETarget::FullDevice:
        // With the rights to replace device nodes, a device of our own stands in for
        // /dev/full, so that a fault here can never take the system's node with it.
        if (::geteuid() == 0) {
            strFile = m_pDir->filePath("full");
            QVERIFY(::mknod(QFile::encodeName(strFile).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0);
        } else {
            strFile = QStringLiteral("/dev/full");
        }
        QVERIFY(IsCharDevice(strFile));
        break;
    case ETarget::DiskFillsUp:
        QVERIFY(WriteFile(strFile, old));
        pLimit = std::make_unique<CFileSizeLimit>(1000);
        QVERIFY(pLimit->IsSet());
        break;
    case ETarget::FolderVanishes:
        QVERIFY(QDir(m_pDir->path()).mkdir("out"));
        strFile = m_pDir->filePath("out/dump.bin");
        m_pRig->pTap->SetHook([strFolder = m_pDir->filePath("out")](const SSimCommand& c) {
            if (c.nCode == 1001)
                QDir(strFolder).removeRecursively();
        });
        break;
    }

    DownloadThreadProc(NewParams(strFile, 0x80000, 0x80000 + 4095));
    pLimit.reset();
    m_pLog->Deliver();

    QVERIFY(m_pLog->Has("error 151"));
    QCOMPARE(m_pLog->Names().filter("error").size(), 1);
    QCOMPARE(m_pLog->Names().mid(m_pLog->Names().size() - 2), (QStringList{"progress", "finished download"}));
    switch (target) {
    case ETarget::FullDevice:
        QVERIFY(IsCharDevice(strFile));  // written to, not replaced by a regular file
        break;
    case ETarget::DiskFillsUp:
        QCOMPARE(ReadFile(strFile), old);  // no truncated download in its place
        QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dump.bin"});
        break;
    case ETarget::FolderVanishes:
        QVERIFY(!QFileInfo::exists(m_pDir->filePath("out")));
        break;
    }
}

void TestFileFailures::partialDownloadTarget_data()
{
    // 4096 bytes in chunks of 410: the preamble is transfers 1 and 2, chunk k's command 2k+1.
    QTest::addColumn<bool>("device");
    QTest::addColumn<uint>("failingTransfer");
    QTest::addColumn<QStringList>("reports");  // what the worker says between its steps and the end

    const QString strWrote = QStringLiteral("wrote 410 of 4,096 bytes to {file}");
    QTest::newRow("a device gets the chunks read") << true << 5u << QStringList{"error 150", "disconnected", strWrote};
    // The partial file would pass for the 1640 bytes read: none is left.
    QTest::newRow("the disk fills up under the partial file")
        << false << 11u << QStringList{"error 150", "disconnected", "error 151"};
}

// A download cut short whose chunks cannot be kept as a partial file beside the target.
void TestFileFailures::partialDownloadTarget()
{
    QFETCH(bool, device);
    QFETCH(uint, failingTransfer);
    QFETCH(QStringList, reports);
    QString strFile = m_pDir->filePath("dump.bin");
    const QByteArray old("the previous download");
    std::unique_ptr<CFileSizeLimit> pLimit;
    if (device) {
        // A null device of our own where nodes can be made, so that /dev is never touched.
        if (::geteuid() == 0) {
            strFile = m_pDir->filePath("null");
            QVERIFY(::mknod(QFile::encodeName(strFile).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        } else {
            strFile = QStringLiteral("/dev/null");
        }
    } else {
        QVERIFY(WriteFile(strFile, old));
        pLimit = std::make_unique<CFileSizeLimit>(1000);
        QVERIFY(pLimit->IsSet());
    }
    m_pRig->pBus->ArmFault(ESimFault::Fail, failingTransfer);

    DownloadThreadProc(NewParams(strFile, 0x80000, 0x80000 + 4095));
    pLimit.reset();
    m_pLog->Deliver();

    const QStringList names = m_pLog->Names();
    reports.replaceInStrings("{file}", strFile);
    QCOMPARE(names.mid(names.indexOf("error 150")), reports + QStringList({"progress", "finished download"}));
    if (device) {
        QVERIFY(IsCharDevice(strFile));
    } else {
        QCOMPARE(ReadFile(strFile), old);
        QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dump.bin"});
    }
}

void TestFileFailures::unreadableUpload_data()
{
    QTest::addColumn<QString>("path");  // relative to the test folder, or absolute
    QTest::newRow("removed after it was chosen") << "gone.bin";
    QTest::newRow("a folder") << ".";
    // Opens, but reading it fails at once.
    QTest::newRow("read error") << "/proc/self/mem";
}

void TestFileFailures::unreadableUpload()
{
    QFETCH(QString, path);
    const QString strFile = QDir(m_pDir->path()).absoluteFilePath(path);
    if (path == "gone.bin") {
        QVERIFY(WriteFile(strFile, QByteArray(16, 'x')));
        QVERIFY(QFile::remove(strFile));
    }

    UploadThreadProc(NewParams(strFile, 0x8000, 0x800F));
    m_pLog->Deliver();

    QVERIFY(m_pRig->Commands().empty());  // not even the preamble
    QCOMPARE(m_pLog->Names(), (QStringList{"progress", "error 151", "progress", "update", "finished upload"}));
    QVERIFY(m_pRig->Current()->IsOpen());
}

void TestFileFailures::unreadableScript()
{
    ScriptThreadProc(SScriptJob{QStringLiteral("/proc/self/mem"), m_pLog->Sink(), m_pRig->pLink});
    m_pLog->Deliver();

    QVERIFY(m_pRig->Commands().empty());
    QVERIFY(m_pLog->Has("error 151"));
    QCOMPARE(m_pLog->Names().filter("error").size(), 1);
    QCOMPARE(m_pLog->Names().mid(m_pLog->Names().size() - 2), (QStringList{"progress", "finished script"}));
}

QTEST_GUILESS_MAIN(TestFileFailures)
#include "tst_FileFailures.moc"
