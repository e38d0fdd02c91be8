// Every adapter transfer of a small download, upload, firmware flash, view paint and script
// run fails in turn (and times out for a few): the failure is reported as 150 and then the
// disconnection, exactly the work done before it survives, and nothing more reaches the
// adapter afterwards.

#include "tests/drive/TransferTestSupport.h"

#include "app/MainFrame.h"
#include "app/MorvelApp.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "app/StatusProgress.h"
#include "drive/DownloadWorker.h"
#include "drive/UploadWorker.h"
#include "res/Menus.h"
#include "usb/FirmwareLoader.h"
#include "views/RegionViews.h"
#include "tests/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

QByteArray Pattern(int nSize, int nSeed)
{
    QByteArray bytes(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        bytes[i] = char((i * 29 + nSeed) & 0xFF);
    return bytes;
}

// One row per transfer failing, a few time-outs, and a run without a fault (k = 0).
void AddSweepRows(uint nTransfers, std::initializer_list<uint> timeouts)
{
    QTest::addColumn<uint>("k");
    QTest::addColumn<bool>("timeout");
    for (uint k = 1; k <= nTransfers; ++k)
        QTest::addRow("transfer %u fails", k) << k << false;
    for (uint k : timeouts)
        QTest::addRow("transfer %u times out", k) << k << true;
    QTest::newRow("no fault") << 0u << false;
}

QStringList Run(int nSteps, bool bFailed, const QStringList& tail)
{
    QStringList out{"progress"};
    for (int i = 0; i < nSteps; ++i)
        out << "step";
    if (bFailed)
        out << "error 150" << "disconnected";
    return out + tail;
}

// The download and upload below: two preamble transfers, then the chunks.
constexpr std::uint32_t kDownloadStart = 0x80010;  // ROM: contents that are not zero
constexpr std::uint32_t kDownloadCount = 23;        // chunks of 3, the last one 2
constexpr std::uint32_t kDownloadChunk = 3;
constexpr std::uint32_t kUploadStart = 0x8000;
constexpr std::uint32_t kUploadCount = 17;          // chunks of 2, the last one 1
constexpr std::uint32_t kUploadChunk = 2;

} // namespace

class TestFaultSweep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void download_data();
    void download();
    void upload_data();
    void upload();
    void firmwareFlash_data();
    void firmwareFlash();
    void viewPaint_data();
    void viewPaint();
    void scriptThroughMainFrame_data();
    void scriptThroughMainFrame();

private:
    // Arms the row's fault and returns the transfer count before the operation.
    std::uint32_t Arm();
    // After the operation: exactly k transfers went out, and the link is closed and latched.
    void VerifyLinkAfter(std::uint32_t nBefore, const UsbControllerPtr& pController);

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
    std::unique_ptr<CMorvelApp> m_pApp;
};

void TestFaultSweep::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestFaultSweep::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pLog->SetLink(m_pRig->pLink);
}

void TestFaultSweep::cleanup()
{
    m_pApp.reset();
    m_pLog.reset();
    m_pRig.reset();
    m_pDir.reset();
}

std::uint32_t TestFaultSweep::Arm()
{
    QFETCH(uint, k);
    QFETCH(bool, timeout);
    if (k != 0)
        m_pRig->pBus->ArmFault(timeout ? ESimFault::Timeout : ESimFault::Fail, k);
    return m_pRig->pBus->TransferCount();
}

void TestFaultSweep::VerifyLinkAfter(std::uint32_t nBefore, const UsbControllerPtr& pController)
{
    QFETCH(uint, k);
    if (k == 0) {
        QVERIFY(pController->IsOpen());
        QVERIFY(!pController->IsLatched());
        return;
    }
    QCOMPARE(m_pRig->pBus->TransferCount() - nBefore, std::uint32_t(k));
    QVERIFY(!pController->IsOpen());
    QVERIFY(pController->IsLatched());
}

void TestFaultSweep::download_data()
{
    AddSweepRows(2 + 2 * 8, {1, 4, 11, 18});
}

void TestFaultSweep::download()
{
    QFETCH(uint, k);
    const QString strFile = m_pDir->filePath("dump.bin");
    const UsbControllerPtr pController = m_pRig->Current();
    const std::uint32_t nBefore = Arm();

    DownloadThreadProc(LogJob(*m_pLog, strFile, kDownloadStart, kDownloadStart + kDownloadCount - 1));
    m_pLog->Deliver();

    // Transfers 1 and 2 are the preamble; chunk c is sent by transfers 3 + 2c and 4 + 2c.
    const int nFailedChunk = k == 0 ? 8 : k <= 2 ? -1 : int(k - 3) / 2;
    const std::uint32_t nSaved = k == 0 ? kDownloadCount : std::uint32_t(std::max(nFailedChunk, 0)) * kDownloadChunk;
    // Only the whole range takes the name; the chunks before a failure go beside it.
    const QString strSaved = k == 0 ? strFile : strFile + ".partial";
    QCOMPARE(QDir(m_pDir->path()).entryList(QDir::Files | QDir::Hidden),
             nSaved > 0 ? QStringList{QFileInfo(strSaved).fileName()} : QStringList());
    if (nSaved > 0)
        QCOMPARE(ReadFile(strSaved), Bytes(m_pRig->pAdapter->DriveBytes(kDownloadStart, nSaved)));
    const int nSteps = k == 0 ? 8 : nFailedChunk + 1;
    QStringList tail{"progress", "finished download"};
    if (k != 0 && nSaved > 0)
        tail.prepend(QStringLiteral("kept %1 of 23 bytes in %2").arg(nSaved).arg(strSaved));
    QCOMPARE(m_pLog->Names(), Run(nSteps, k != 0, tail));
    VerifyLinkAfter(nBefore, pController);
}

void TestFaultSweep::upload_data()
{
    AddSweepRows(2 + kUploadCount, {1, 2, 10, 19});
}

void TestFaultSweep::upload()
{
    QFETCH(uint, k);
    const QString strFile = m_pDir->filePath("up.bin");
    const QByteArray file = Pattern(int(kUploadCount), 3);
    QVERIFY(WriteFile(strFile, file));
    const QByteArray old(int(kUploadCount) + 4, char(0xEE));
    m_pRig->pAdapter->SetDriveBytes(kUploadStart, std::vector<std::uint8_t>(old.begin(), old.end()));
    const UsbControllerPtr pController = m_pRig->Current();
    const std::uint32_t nBefore = Arm();

    UploadThreadProc(LogJob(*m_pLog, strFile, kUploadStart, kUploadStart + kUploadCount - 1));
    m_pLog->Deliver();

    // Transfers 1 and 2 are the preamble; byte b goes out with transfer 3 + b.
    const int nWritten = k == 0 ? int(kUploadCount) : k <= 2 ? 0 : int(k) - 3;
    QCOMPARE(Bytes(m_pRig->pAdapter->DriveBytes(kUploadStart, kUploadCount + 4)),
             file.left(nWritten) + old.mid(nWritten));
    const int nSteps = k == 0 ? 9 : k <= 2 ? 0 : nWritten / int(kUploadChunk) + 1;
    QCOMPARE(m_pLog->Names(), Run(nSteps, k != 0, {"progress", "update", "finished upload"}));
    VerifyLinkAfter(nBefore, pController);
}

void TestFaultSweep::firmwareFlash_data()
{
    AddSweepRows(25, {1, 3, 13, 25});
}

void TestFaultSweep::firmwareFlash()
{
    QFETCH(uint, k);
    const QString strFile = m_pDir->filePath("fw.bin");
    const QByteArray image = Pattern(0x8000, 11);
    QVERIFY(WriteFile(strFile, image));
    const QByteArray flashBefore = Bytes(m_pRig->pAdapter->Flash());
    const UsbControllerPtr pController = m_pRig->Current();
    const std::uint32_t nBefore = Arm();

    const unsigned nStatus = LoadFirmwareFile(strFile, EFirmwareTarget::Flash, *m_pRig->pLink, m_pLog->Reporter());
    m_pLog->Deliver();

    QCOMPARE(nStatus, k == 0 ? 0u : 150u);
    QCOMPARE(m_pLog->Names(), (k == 0 ? QStringList{"disconnected"} : QStringList{"error 150", "disconnected"}));
    // Transfer 1 begins the flash; block i (from 0xF000 down) is load command 2 + 3i, its
    // data 3 + 3i and its flash write 4 + 3i. A block is in the flash once its write went out.
    const QByteArray flash = Bytes(m_pRig->pAdapter->Flash());
    for (uint i = 0; i < 8; ++i) {
        const int nOffset = int(0x7000 - 0x1000 * i);
        const bool bWritten = k == 0 || 4 + 3 * i < k;
        QCOMPARE(flash.mid(nOffset, 0x1000), (bWritten ? image : flashBefore).mid(nOffset, 0x1000));
    }
    if (k == 0) {
        QVERIFY(!pController->IsOpen());  // every firmware operation ends the link
        QCOMPARE(m_pRig->pBus->TransferCount() - nBefore, 25u);
    } else {
        VerifyLinkAfter(nBefore, pController);
    }
}

void TestFaultSweep::viewPaint_data()
{
    // A view three rows tall: two preamble writes, the read command, its data.
    AddSweepRows(4, {1, 4});
}

void TestFaultSweep::viewPaint()
{
    QFETCH(uint, k);
    std::unique_ptr<CHexViewBase> pView(CreateRegionView(IDR_ROM_VIEW, nullptr));
    pView->SetDriveLink(CDriveLink(m_pRig->pLink, m_pLog->Relay()));
    pView->resize(700, 200);
    pView->show();
    QVERIFY(QTest::qWaitForWindowExposed(pView.get()));
    const int nExtra = pView->height() - pView->viewport()->height();
    pView->resize(pView->width(), 3 * int(pView->Layout().LineHeight()) + nExtra);
    QTRY_COMPARE(pView->viewport()->height(), 3 * int(pView->Layout().LineHeight()));
    const QImage healthy = pView->viewport()->grab().toImage();
    m_pLog->Deliver();
    m_pLog->Clear();
    m_pRig->pAdapter->ClearLog();
    const UsbControllerPtr pController = m_pRig->Current();
    const std::uint32_t nBefore = Arm();

    const QImage painted = pView->viewport()->grab().toImage();
    m_pLog->Deliver();

    QCOMPARE(m_pLog->Names(), (k == 0 ? QStringList() : QStringList{"error 150", "disconnected"}));
    VerifyLinkAfter(nBefore, pController);
    if (k == 0) {
        QCOMPARE(m_pRig->pBus->TransferCount() - nBefore, 4u);
        QCOMPARE(painted, healthy);
        return;
    }
    // The paint went on with zeros, the same picture later paints on the closed link show,
    // and they stay silent.
    QVERIFY(painted != healthy);
    const QImage again = pView->viewport()->grab().toImage();
    QCOMPARE(again, painted);
    QCOMPARE(m_pRig->pBus->TransferCount() - nBefore, std::uint32_t(k));
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names().size(), 2);
}

void TestFaultSweep::scriptThroughMainFrame_data()
{
    // Three lines, each a command 1002 and its write.
    AddSweepRows(6, {1, 2, 6});
}

void TestFaultSweep::scriptThroughMainFrame()
{
    QFETCH(uint, k);
    const QString strScript = m_pDir->filePath("run.txt");
    QVERIFY(WriteFile(strScript, "0x8000 0x11\n0x8001 0x22\n0x8002 0x33\n"));

    STransportSetup setup;
    setup.bSimulated = true;
    setup.pSimBus = m_pRig->pBus;
    setup.pTransport = m_pRig->pTap;
    m_pApp = std::make_unique<CMorvelApp>();
    QVERIFY(m_pApp->InitInstance(setup));
    CMainFrame* pFrame = m_pApp->MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(pFrame));
    QVERIFY(pFrame->StatusLed()->IsConnected());
    // No view may read while the script runs, or the k-th transfer would be theirs.
    pFrame->MdiArea()->closeAllSubWindows();
    QTRY_VERIFY(pFrame->MdiArea()->subWindowList().isEmpty());
    QCoreApplication::processEvents();

    pFrame->SetScriptFileChooser([&](QWidget*, const SFileQuestion&) { return strScript; });
    const UsbControllerPtr pController = pFrame->Link().Current();
    const std::uint32_t nBefore = Arm();
    pFrame->Actions(ID_DRIVE_WRITE_SCRIPT).front()->trigger();
    QVERIFY(pFrame->IsScriptRunning());
    QTRY_VERIFY(!pFrame->IsScriptRunning());
    QCoreApplication::sendPostedEvents(pFrame);

    // Lines before the failing one stay written; the failing line and those after it do not.
    const int nLines = k == 0 ? 3 : int(k - 1) / 2;
    QByteArray expected("\x11\x22\x33", 3);
    expected = expected.left(nLines) + QByteArray(3 - nLines, '\0');
    QCOMPARE(Bytes(m_pRig->pAdapter->DriveBytes(0x8000, 3)), expected);
    VerifyLinkAfter(nBefore, pController);

    QCOMPARE(pFrame->StatusLed()->IsConnected(), k == 0);
    QCOMPARE(pFrame->StatusError()->IsShowing(), k != 0);
    if (k != 0)
        QCOMPARE(pFrame->StatusError()->Text(), QStringLiteral(" Usb error"));
    QCOMPARE(pFrame->StatusProgress()->value(), 0);
    for (int nId : {ID_DRIVE_DOWNLOAD, ID_DRIVE_UPLOAD, ID_DRIVE_WRITE_SCRIPT, ID_USB_FIRMWARE, ID_USB_RECONNECT}) {
        const auto actions = pFrame->Actions(nId);
        QVERIFY(!actions.isEmpty());
        for (const QAction* pAction : actions)
            QVERIFY2(pAction->isEnabled(), qPrintable(QString::number(nId)));
    }
}

QTEST_MAIN(TestFaultSweep)
#include "tst_FaultSweep.moc"
