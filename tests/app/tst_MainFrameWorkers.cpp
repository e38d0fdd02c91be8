// The main frame with the drive: the write bar, a script run and the download of a
// selection.

#include "MainFrameFixture.h"

#include "drive/ActivityLog.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "platform/NumEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

class TestMainFrameWorkers : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void driveWriteBar();
    void scriptRunLocksCommandsAndClose();
    void scriptRunWritesTheDrive();
    void scriptWithABadLineWritesNothing();
    void scriptOnAReplacedLink();
    void downloadSelection();
    void transferDialogsStartAtTheView_data();
    void transferDialogsStartAtTheView();
    void logKeepsEachOperation_data();
    void logKeepsEachOperation();
};

void TestMainFrameWorkers::driveWriteBar()
{
    Start(true);
    QDockWidget* pDock = Frame()->DriveWriteDock();
    QCOMPARE(pDock->windowTitle(), QStringLiteral("Drive write"));
    QCOMPARE(pDock->allowedAreas(), Qt::TopDockWidgetArea);
    QCOMPARE(Frame()->dockWidgetArea(pDock), Qt::TopDockWidgetArea);
    QVERIFY(pDock->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->isChecked());

    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);
    QVERIFY(!pDock->isVisible());  // at once
    QVERIFY(!Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->isChecked());
    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);
    QVERIFY(pDock->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->isChecked());

    // A write from the bar goes to the drive and repaints the active view.
    CDriveWriteDlgBar* pBar = Frame()->DriveWriteBar();
    pBar->AddressEdit()->setText(QStringLiteral("0x400010"));
    pBar->DataEdit()->setText(QStringLiteral("0xA5"));
    m_pAdapter->ClearLog();
    QTest::mouseClick(pBar->WriteButton(), Qt::LeftButton);
    QCOMPARE(m_pAdapter->DriveByte(0x400010), std::uint8_t(0xA5));
    QTRY_VERIFY(HasRead(m_pAdapter->Commands(), 0x400000, 0x440000));
}

void TestMainFrameWorkers::scriptRunLocksCommandsAndClose()
{
    Start(true);
    std::atomic<bool> bRelease{false};
    QString strSeenPath;
    Frame()->SetScriptFileChooser([](QWidget*, const SFileQuestion&) { return QStringLiteral("/tmp/some script.txt"); });
    Frame()->SetScriptThreadProc([&](SScriptJob job) {
        strSeenPath = job.strFileName;
        while (!bRelease.load())
            std::this_thread::yield();
        // The frame's own sink: the run ends only if this reaches the frame.
        job.pSink->Finished(EWorker::Script);
        return 0u;
    });

    const int locked[] = {ID_DRIVE_DOWNLOAD, ID_DRIVE_UPLOAD, ID_DRIVE_WRITE_SCRIPT, ID_USB_FIRMWARE, ID_USB_RECONNECT};
    for (int nId : locked)
        QVERIFY(CommandEnabled(Frame(), nId));
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(Frame()->IsScriptRunning());
    for (int nId : locked)
        QVERIFY2(!CommandEnabled(Frame(), nId), qPrintable(QString::number(nId)));
    QVERIFY(!Frame()->DriveWriteBar()->WriteButton()->isEnabled());
    // A view's "Download selection" starts no transfer beside the script.
    auto* pView = static_cast<CChildFrame*>(Frame()->ActiveChild())->View();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(pView->Selection().IsActive());
    QSignalSpy downloads(pView, &CHexViewBase::DownloadRequested);
    pView->OnDownloadSelection();
    QCOMPARE(downloads.size(), 0);
    // "Drive Write" still works during the run.
    QVERIFY(CommandEnabled(Frame(), ID_VIEW_DRIVE_WRITE));
    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);
    QVERIFY(!Frame()->DriveWriteDock()->isVisible());
    Trigger(Frame(), ID_VIEW_DRIVE_WRITE);

    // Closing is refused without a word while the worker lives.
    QVERIFY(!Frame()->close());
    QVERIFY(Frame()->isVisible());
    QVERIFY(Current() && Current()->IsOpen());

    bRelease = true;
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QCOMPARE(strSeenPath, QStringLiteral("/tmp/some script.txt"));
    QCOMPARE(Frame()->ScriptPath(), strSeenPath);
    for (int nId : locked)
        QVERIFY(CommandEnabled(Frame(), nId));
    QVERIFY(Frame()->DriveWriteBar()->WriteButton()->isEnabled());
    QObject::disconnect(pView, &CHexViewBase::DownloadRequested, Frame(), nullptr);  // no modal dialog here
    pView->OnDownloadSelection();
    QCOMPARE(downloads.size(), 1);
    QVERIFY(Frame()->close());
}

void TestMainFrameWorkers::scriptRunWritesTheDrive()
{
    Start(true);
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("run.txt"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x8000 0x5A\n0x8001 0x3C\n");
    file.close();
    QString strInitial = QStringLiteral("unset");
    Frame()->SetScriptFileChooser([&](QWidget*, const SFileQuestion& question) {
        strInitial = question.strFolder;
        return strPath;
    });

    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(strInitial.isEmpty());  // the first time there is no initial directory
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QCOMPARE(m_pAdapter->DriveByte(0x8000), std::uint8_t(0x5A));
    QCOMPARE(m_pAdapter->DriveByte(0x8001), std::uint8_t(0x3C));
    QCOMPARE(Frame()->StatusProgress()->value(), 0);
    QVERIFY(!Frame()->StatusError()->IsShowing());

    // The second run starts where the first file was.
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QCOMPARE(strInitial, strPath);
    QTRY_VERIFY(!Frame()->IsScriptRunning());
}

// The whole script is checked first: the bad third line leaves the drive untouched, and the
// status bar names it beside its status.
void TestMainFrameWorkers::scriptWithABadLineWritesNothing()
{
    Start(true);
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("run.txt"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x8000 0x5A\n0x8001 0x3C\n0x8002 0x12345\n");
    file.close();
    Frame()->SetScriptFileChooser([&](QWidget*, const SFileQuestion&) { return strPath; });
    m_pAdapter->ClearLog();

    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    Deliver();

    const auto cmds = m_pAdapter->Commands();
    QVERIFY(std::none_of(cmds.begin(), cmds.end(), [](const SSimCommand& c) { return c.nCode == 1002; }));
    QCOMPARE(m_pAdapter->DriveByte(0x8000), std::uint8_t(0));
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Invalid data"));
    QCOMPARE(Frame()->statusBar()->currentMessage(), QStringLiteral("line 3: Invalid data; the script wrote nothing"));
}

// The adapter arrives anew while a script runs: the run ends with " Usb error" on the link it
// started with, and the indicator keeps showing the new link, which the frame has installed
// before it closed the old one.

void TestMainFrameWorkers::scriptOnAReplacedLink()
{
    auto pTap = std::make_shared<CTapTransport>(m_pBus);
    m_pTransport = pTap;
    Start(true);
    const UsbControllerPtr pOld = Current();
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("run.txt"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0x8000 0x5A\n0x8001 0x3C\n0x8002 0x11\n");
    file.close();
    Frame()->SetScriptFileChooser([&](QWidget*, const SFileQuestion&) { return strPath; });

    // The second line's write holds the old link until the frame has swapped controllers
    // (the frame's Close of the old one waits for it).
    std::atomic<bool> bHolding{false};
    std::atomic<bool> bSwappedWhileHeld{false};
    pTap->SetHook([&](const SSimCommand& c) {
        if (c.nCode != 1000 || c.nParam[0] != 0x8001)
            return;
        bHolding = true;
        QDeadlineTimer deadline(10000);
        while (Current() == pOld && !deadline.hasExpired())
            std::this_thread::yield();
        bSwappedWhileHeld = Current() != pOld;
    });
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    // Waited for without the event loop: a view repainting now would wait for the held link.
    QDeadlineTimer deadline(10000);
    while (!bHolding.load() && !deadline.hasExpired())
        std::this_thread::yield();
    QVERIFY(bHolding.load());
    // Only the arrival is handed over, not the progress reported before it: its repaint would
    // paint a view too.
    Frame()->OnDeviceChange(EHotplugEvent::Arrived, true);
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    Deliver();

    QVERIFY(bSwappedWhileHeld.load());
    QVERIFY(!pOld->IsOpen());
    QVERIFY(Current()->IsOpen());
    QCOMPARE(m_pAdapter->DriveByte(0x8001), std::uint8_t(0x3C));
    QCOMPARE(m_pAdapter->DriveByte(0x8002), std::uint8_t(0));  // not over the new link
    QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Usb error"));
    QVERIFY(Frame()->StatusLed()->IsConnected());
    pTap->SetHook({});
}

void TestMainFrameWorkers::downloadSelection()
{
    Start(true);
    CHexViewBase* pView = Frame()->ActiveChild()->View();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Down);
    QTest::keyClick(pView, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pView, Qt::Key_Right, Qt::ShiftModifier);

    QString strStart;
    QString strEnd;
    bool bEndMode = false;
    bool bSeen = false;
    auto* pTimer = new QTimer(this);
    connect(pTimer, &QTimer::timeout, this, [&] {
        auto* pDlg = qobject_cast<CDriveDownloadDlg*>(QApplication::activeModalWidget());
        if (pDlg == nullptr || !pDlg->isVisible())
            return;
        pTimer->stop();
        bSeen = true;
        strStart = pDlg->StartEdit()->text();
        strEnd = pDlg->EndEdit()->text();
        bEndMode = pDlg->EndAddrRadio()->isChecked();
        pDlg->reject();
    });
    pTimer->start(10);
    pView->OnDownloadSelection();
    delete pTimer;

    QVERIFY(bSeen);
    QCOMPARE(strStart, QStringLiteral("0x400010"));
    QCOMPARE(strEnd, QStringLiteral("0x400012"));
    QVERIFY(bEndMode);
}

// Drive > Download and Drive > Upload open with the active view's selection as the range, or
// with its caret as the start.
void TestMainFrameWorkers::transferDialogsStartAtTheView_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("endMode");

    QTest::newRow("download at the caret") << int(ID_DRIVE_DOWNLOAD) << false << "0x400012" << "" << true;
    QTest::newRow("download a selection") << int(ID_DRIVE_DOWNLOAD) << true << "0x400010" << "0x400012" << true;
    QTest::newRow("upload at the caret") << int(ID_DRIVE_UPLOAD) << false << "0x400012" << "" << false;
    QTest::newRow("upload into a selection") << int(ID_DRIVE_UPLOAD) << true << "0x400010" << "0x400012" << true;
}

void TestMainFrameWorkers::transferDialogsStartAtTheView()
{
    QFETCH(int, command);
    QFETCH(bool, select);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, endMode);

    Start(true);
    CHexViewBase* pView = Frame()->ActiveChild()->View();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Down);
    const Qt::KeyboardModifiers modifiers = select ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(pView, Qt::Key_Right, modifiers);
    QTest::keyClick(pView, Qt::Key_Right, modifiers);

    QString strStart;
    QString strEnd;
    bool bEndMode = false;
    bool bEndEnabled = false;
    bool bSeen = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        auto* pDlg = qobject_cast<CTransferDlgBase*>(QApplication::activeModalWidget());
        if (pDlg == nullptr || !pDlg->isVisible())
            return;
        timer.stop();
        bSeen = true;
        strStart = pDlg->StartEdit()->text();
        strEnd = pDlg->EndEdit()->text();
        bEndMode = pDlg->EndAddrRadio()->isChecked();
        bEndEnabled = pDlg->EndEdit()->isEnabled();
        pDlg->reject();
    });
    timer.start(10);
    Trigger(Frame(), command);

    QVERIFY(bSeen);
    QCOMPARE(strStart, start);
    QCOMPARE(strEnd, end);
    QCOMPARE(bEndMode, endMode);
    QCOMPARE(bEndEnabled, endMode);
}

// Each operation leaves its line in the log, as the dialog that ran it shows it; a failed
// one leaves its status with the reason.
void TestMainFrameWorkers::logKeepsEachOperation_data()
{
    QTest::addColumn<QString>("operation");  // download, upload or script
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("timeoutAt");  // the bulk transfer that times out; 0: none
    QTest::addColumn<QString>("line");   // a pattern for the log's last line

    QTest::newRow("download") << "download" << false << 0
                              << "Downloaded 4,096 bytes from 0x8000 to f\\.bin in \\d+\\.\\d\\d s";
    // Away from the preamble's bytes, which a read back would have to note.
    QTest::newRow("upload") << "upload" << false << 0 << "Uploaded 4,096 bytes to 0x400000";
    QTest::newRow("upload, verified") << "upload" << true << 0 << "Uploaded 4,096 bytes to 0x400000, verified";
    QTest::newRow("script") << "script" << false << 0 << "Script setup\\.txt: 3 lines written";
    // The preamble's two writes, then the read's command: its data phase times out.
    QTest::newRow("download times out") << "download" << false << 4 << "Usb error: transfer \\d+ timed out";
}

void TestMainFrameWorkers::logKeepsEachOperation()
{
    QFETCH(QString, operation);
    QFETCH(bool, verify);
    QFETCH(int, timeoutAt);
    QFETCH(QString, line);

    Start(true);
    Deliver();
    QTemporaryDir dir;
    CActivityLog* pLog = Frame()->ActivityLog();
    pLog->Clear();
    if (timeoutAt > 0)
        m_pBus->ArmFault(ESimFault::Timeout, std::uint32_t(timeoutAt));

    QString strResultLine;  // the dialog's
    if (operation == QLatin1String("script")) {
        const QString strPath = dir.filePath(QStringLiteral("setup.txt"));
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# three writes\n0x8000 0x5A\n\n0x8001 0x3C\n0x8002 0x1234\n");
        file.close();
        Frame()->SetScriptFileChooser([&](QWidget*, const SFileQuestion&) { return strPath; });
        Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
        QTRY_VERIFY(!Frame()->IsScriptRunning());
    } else {
        const bool bDownload = operation == QLatin1String("download");
        const QString strPath = dir.filePath(QStringLiteral("f.bin"));
        if (!bDownload) {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\x5A'));
        }
        std::unique_ptr<CTransferDlgBase> pDlg;
        if (bDownload)
            pDlg = std::make_unique<CDriveDownloadDlg>(Frame(), Frame()->DriveLink());
        else
            pDlg = std::make_unique<CDriveUploadDlg>(Frame(), Frame()->DriveLink());
        pDlg->SetFileChooser([&](QWidget*, const SFileQuestion&) { return strPath; });
        pDlg->StartEdit()->setText(bDownload ? QStringLiteral("0x8000") : QStringLiteral("0x400000"));
        if (bDownload) {
            pDlg->LengthRadio()->click();
            pDlg->LengthEdit()->setText(QStringLiteral("0x1000"));
        } else {
            static_cast<CDriveUploadDlg*>(pDlg.get())->VerifyCheck()->setChecked(verify);
        }
        pDlg->ActionButton()->click();
        QTRY_VERIFY(!pDlg->IsWorkerRunning());
        QCoreApplication::sendPostedEvents(pDlg.get());
        strResultLine = pDlg->ResultLine()->text();  // as the dialog shows it
    }
    Deliver();

    QVERIFY(pLog->Count() > 0);
    const QString strLast = pLog->Text(pLog->Count() - 1);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(line)).match(strLast).hasMatch(),
             qPrintable(strLast));
    // Nothing else but a failure's status: no note, no second result.
    QCOMPARE(pLog->Count(), 1);
    if (timeoutAt > 0)
        QCOMPARE(Frame()->StatusError()->Text(), QStringLiteral(" Usb error"));
    else if (operation != QLatin1String("script"))
        QCOMPARE(strResultLine, strLast);
    // The run is over: the bar is idle again and the message pane says so.
    QVERIFY(Frame()->StatusProgress()->isHidden());
}

QTEST_MAIN(TestMainFrameWorkers)
#include "tst_MainFrameWorkers.moc"
