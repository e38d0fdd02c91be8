// The upload dialog end to end on the simulated adapter, with the file question answered by
// the test; its "Verify" box.

#include "TransferDlgTestSupport.h"

// Each test fills the fields, clicks the action button, lets the worker finish and then compares
// posted messages, logged commands and drive bytes. The tests use CUploadDlg, where m_strAnswer
// stands for the chosen file, except uploadOpenQuestion, which puts CDriveUploadDlg through a real
// QFileDialog.
class TestDriveUploadDlg : public QObject, private CTransferDlgFixture
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name among the private slots, so the fixture's methods need
    // forwarding. init and cleanup run around each data row, not once per test function.
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void uploadCancel_data();
    void uploadCancel();
    void uploadOpenQuestion();
    void uploadInitialState();
    void uploadChecks_data();
    void uploadChecks();
    void uploadVerifyBoxRemembered();
    void uploadVerify_data();
    void uploadVerify();
};

// The depth sets how many commands may still be in hand when the cancel comes: one at depth 1, up
// to ADAPTER_WRITE_WINDOW at the default depth.
void TestDriveUploadDlg::uploadCancel_data()
{
    QTest::addColumn<uint>("queue");  // the controller's queue depth
    QTest::newRow("queued") << USB_QUEUE_DEPTH_DEFAULT;
    QTest::newRow("one at a time") << 1u;
}

void TestDriveUploadDlg::uploadCancel()
{
    QFETCH(uint, queue);
    // The depth is a constructor argument of the rig, so a new rig is needed for each row. The log
    // must then be given the new rig's link in place of the old one.
    m_pRig.reset();
    m_pRig = std::make_unique<SSimRig>(queue);
    m_pLog->SetLink(m_pRig->pLink);
    const std::uint32_t nWindow = m_pRig->Current()->WriteWindow();
    QCOMPARE(nWindow, queue == 1 ? 1u : ADAPTER_WRITE_WINDOW);
    // A chunk of the external RAM window is 26215 one-byte commands.
    QVERIFY(WriteFileBytes(Path("big.bin"), QByteArray(0x40000, char(0x5A))));
    // The delay keeps the transfer going long enough for the cancel to land in the middle of it.
    m_pRig->pBus->SetLinkDelay(50);
    CUploadDlg dlg(Link());
    // Atomic because the hook may count on another thread than the one that reads the result.
    std::atomic<int> nAfterCancel{0};
    m_pRig->pTap->SetHook([&](const SSimCommand&) {
        if (dlg.CancelToken().IsCancelled())
            ++nAfterCancel;
    });

    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(dlg.StartEdit(), "0x400000");
    dlg.m_strAnswer = Path("big.bin");
    Click(dlg.ActionButton());
    // More than 100 logged commands means at least 99 data bytes after the two preamble commands,
    // so the cancel interrupts writing that is well under way.
    QVERIFY(QTest::qWaitFor([&] { return m_pRig->Commands().size() > 100; }, 20000));
    Click(dlg.CancelButton());

    // Cancel returned once the window of commands in hand was done (one at a time, the
    // command in hand): nothing went out after it.
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.IsWorkerRunning());
    QVERIFY2(nAfterCancel.load() <= int(nWindow), qPrintable(QString::number(nAfterCancel.load())));
    // The two preamble commands carry no file data. With 150 commands logged, 148 bytes were
    // written: offsets 0 to 147 hold 0x5A and offset 148 is still 0.
    const std::size_t nWritten = m_pRig->Commands().size() - 2;
    QVERIFY(nWritten < 26215);
    const auto ram = m_pRig->pAdapter->DriveBytes(0x400000, 26215);
    QCOMPARE(std::size_t(std::count(ram.begin(), ram.end(), std::uint8_t(0x5A))), nWritten);
    QCOMPARE(ram[nWritten], std::uint8_t(0));
}

// Covers what the scripted answer bypasses: the first question takes a file that is then written,
// and the second must open in that file's folder with an empty name box.
void TestDriveUploadDlg::uploadOpenQuestion()
{
#if defined(__SANITIZE_THREAD__)
    QSKIP("the file dialog's own threads upset ThreadSanitizer");
#endif
    const QString strFile = Path("up.bin");
    QVERIFY(WriteFileBytes(strFile, QByteArray(16, char(0x5A))));
    CDriveUploadDlg dlg(nullptr, Link());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(dlg.StartEdit(), "0x8000");

    {
        // The click blocks inside the modal file dialog, so the driver and its handler have to be
        // in place before it.
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) { Choose(p, strFile); });
        Click(dlg.ActionButton());
        QVERIFY(driver.Done());
    }
    // The first upload must be over before its bytes are compared and the button is clicked again.
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(m_pRig->pAdapter->DriveBytes(0x8000, 16), std::vector<std::uint8_t>(16, 0x5A));

    // This start value tells a handler that never ran from a name box that was really empty.
    QString strName = QStringLiteral("<not asked>");
    QString strFolder;
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            strName = NameBox(p);
            strFolder = p->directory().absolutePath();
            Dismiss(p);
        });
        Click(dlg.ActionButton());
        QVERIFY(driver.Done());
    }
    QCOMPARE(strName, QString());
    QCOMPARE(strFolder, QDir(m_pDir->path()).absolutePath());
}

void TestDriveUploadDlg::uploadInitialState()
{
    CUploadDlg dlg(Link());
    QVERIFY(dlg.FileLengthRadio()->isChecked());
    QVERIFY(dlg.StartEdit()->isEnabled());
    QVERIFY(!dlg.EndEdit()->isEnabled());
    QVERIFY(!dlg.LengthEdit()->isEnabled());
    Click(dlg.EndAddrRadio());
    QVERIFY(dlg.EndEdit()->isEnabled());
    QVERIFY(!dlg.FileLengthRadio()->isChecked());
}

// The rows also fix the order of the checks: a bad start, end or length is refused with 0
// questions, while a fault that depends on the file's size appears after 1.
void TestDriveUploadDlg::uploadChecks_data()
{
    QTest::addColumn<int>("mode");  // the ERangeMode whose radio button is clicked
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("endOrLength");
    QTest::addColumn<int>("fileSize");  // -1: the answer names no file; -2: no answer
    // Empty, or "error " and the code. The last check cuts the first six characters, so "error
    // 154" looks up the status text of 154.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("bytesWritten");  // -1: no worker started
    QTest::addColumn<QString>("field");  // the field whose reason line shows the refusal

    const int FL = int(ERangeMode::FileLength);
    const int EA = int(ERangeMode::EndAddress);
    const int LE = int(ERangeMode::Length);
    // 0x8000 bytes from 0x8000 end at 0xFFFF, the window's last address. One byte higher, in the
    // next row, the same file would end at 0x10000.
    QTest::newRow("file length fills the window") << FL << "0x8000" << "" << 0x8000 << "" << 1 << 0x8000 << "";
    QTest::newRow("file length one past the window") << FL << "0x8001" << "" << 0x8000 << "error 154" << 1 << -1 << "file";
    // An empty file is no error: the worker starts and sends the two preamble commands with no
    // data after them.
    QTest::newRow("file length, empty file") << FL << "0x400000" << "" << 0 << "" << 1 << 0 << "";
    QTest::newRow("file length, unreadable file") << FL << "0x8000" << "" << -1 << "error 151" << 1 << -1 << "file";
    QTest::newRow("file length, question cancelled") << FL << "0x8000" << "" << -2 << "" << 1 << -1 << "";
    QTest::newRow("ROM start") << FL << "0x80000" << "" << 16 << "error 152" << 0 << -1 << "start";
    // The end address is inclusive: 0x80FF - 0x8000 + 1 = 0x100 bytes are written, although the
    // file has only 16.
    QTest::newRow("end address, short file") << EA << "0x8000" << "0x80FF" << 16 << "" << 1 << 0x100 << "";
    QTest::newRow("end address past the window") << EA << "0x8000" << "0x10000" << 16 << "error 153" << 0 << -1 << "end";
    QTest::newRow("length 0") << LE << "0x8000" << "0" << 16 << "error 154" << 0 << -1 << "length";
    QTest::newRow("length, question cancelled") << LE << "0x8000" << "4" << -2 << "" << 1 << -1 << "";
}

void TestDriveUploadDlg::uploadChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, start);
    QFETCH(QString, endOrLength);
    QFETCH(int, fileSize);
    QFETCH(QString, message);
    QFETCH(int, questions);
    QFETCH(int, bytesWritten);
    QFETCH(QString, field);

    CUploadDlg dlg(Link());
    dlg.show();
    if (fileSize >= 0) {
        // The inner scope closes the file, and so flushes it, before the dialog reads its size.
        QFile f(Path("up.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(fileSize, char(0x5A)));
    }
    // For -1 the path is given but no such file was created; for -2 the empty answer means the
    // question was cancelled.
    dlg.m_strAnswer = fileSize == -2 ? QString() : Path("up.bin");
    const auto rangeMode = ERangeMode(mode);
    Click(rangeMode == ERangeMode::FileLength ? dlg.FileLengthRadio()
          : rangeMode == ERangeMode::EndAddress ? dlg.EndAddrRadio()
                                                : dlg.LengthRadio());
    Type(dlg.StartEdit(), start);
    if (rangeMode != ERangeMode::FileLength)
        Type(rangeMode == ERangeMode::EndAddress ? dlg.EndEdit() : dlg.LengthEdit(), endOrLength);
    Click(dlg.ActionButton());
    // Read straight after the click, before QTRY_VERIFY runs the event loop and the worker can be
    // seen to end.
    QCOMPARE(dlg.IsWorkerRunning(), bytesWritten >= 0);
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    m_pLog->Deliver();

    QCOMPARE(dlg.m_asked.size(), questions);
    QCOMPARE(m_pLog->Names().filter("error"), message.isEmpty() ? QStringList() : QStringList{message});
    const auto cmds = m_pRig->Commands();
    if (bytesWritten < 0) {
        // A refusal or a cancelled question must not send even the preamble.
        QVERIFY(cmds.empty());
        QVERIFY(!m_pLog->Has("update"));
    } else {
        QCOMPARE(CountCode(cmds, 1000), 2 + bytesWritten);  // the preamble, then one per byte
        QVERIFY(m_pLog->Has("update"));
    }
    QVERIFY(dlg.ActionButton()->isEnabled());
    // The status text, under the field at fault (the file's row, when the file is).
    VerifyReasons(dlg, FieldNamed(dlg, field), field.isEmpty() ? QString() : StatusText(EStatusCode(message.mid(6).toInt())));
}

// The box's state outlives the dialog. The first one is destroyed before the second is built, and
// the third shows that clearing is remembered as well as setting.
void TestDriveUploadDlg::uploadVerifyBoxRemembered()
{
    {
        CUploadDlg dlg(Link());
        auto* pVerify = dlg.VerifyCheck();
        QVERIFY(pVerify != nullptr);
        QVERIFY(!pVerify->isChecked());
        pVerify->click();
    }
    CUploadDlg again(Link());
    QVERIFY(again.VerifyCheck()->isChecked());
    again.VerifyCheck()->click();
    CUploadDlg third(Link());
    QVERIFY(!third.VerifyCheck()->isChecked());
}

void TestDriveUploadDlg::uploadVerify_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("loseWrite");
    // From 0x8280 the 0x40-byte file reaches 0x82BF, so it covers both preamble addresses, at
    // offsets 0x36 and 0x3E.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");  // empty: none

    // The hook acts on code 1001, which is not sent with the box clear, so no error is expected
    // here despite loseWrite.
    QTest::newRow("box clear: no read back") << false << true << "0x400000" << "" << "";
    QTest::newRow("written as asked") << true << false << "0x400000" << "" << "";
    QTest::newRow("a write lost") << true << true << "0x400000" << "error 159" << "";
    // The read back's own preamble leaves 0x41 at 0x82B6 and 0x82BE: no difference, a note.
    QTest::newRow("over the preamble's addresses")
        << true << false << "0x8280" << ""
        << "note: 0x82B6 and 0x82BE hold 0x41 after every access; the file's 0x5A and 0x5A cannot stay there";
}

void TestDriveUploadDlg::uploadVerify()
{
    QFETCH(bool, verify);
    QFETCH(bool, loseWrite);
    QFETCH(QString, start);
    QFETCH(QString, error);
    QFETCH(QString, note);
    QVERIFY(WriteFileBytes(Path("up.bin"), QByteArray(0x40, char(0x5A))));
    // The drive keeps its old byte at 0x400021: it shows when the read back starts.
    if (loseWrite) {
        // Zeroing the byte on a 1001 command comes after the data writes, so the read back meets
        // 0x00 where the file has 0x5A. Offset 0x21 lies inside the 0x40 bytes sent.
        m_pRig->pTap->SetHook([this](const SSimCommand& c) {
            if (c.nCode == 1001)
                m_pRig->pAdapter->SetDriveBytes(0x400021, {0x00});
        });
    }
    CUploadDlg dlg(Link());
    dlg.show();
    // A leftover tooltip makes the later check for an empty one prove that the run cleared it.
    dlg.setToolTip(QStringLiteral("left from before"));
    if (verify)
        dlg.VerifyCheck()->click();
    Type(dlg.StartEdit(), start);
    dlg.m_strAnswer = Path("up.bin");
    Click(dlg.ActionButton());
    QVERIFY(dlg.IsWorkerRunning());
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    m_pLog->Deliver();
    m_pRig->pTap->SetHook(nullptr);

    QCOMPARE(m_pLog->Names().filter("error"), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(m_pLog->Names().filter("note:"), note.isEmpty() ? QStringList() : QStringList{note});
    // Code 1001 must appear exactly when the box is ticked.
    QCOMPARE(CountCode(m_pRig->Commands(), 1001) > 0, verify);
    if (error.isEmpty()) {
        QCOMPARE(dlg.toolTip(), QString());
    } else {
        // The tooltip gives eight address digits and lower-case hex, unlike the result line below,
        // so the two texts are matched separately.
        QVERIFY2(dlg.toolTip().contains("0x00400021: drive 0x00, file 0x5a"), qPrintable(dlg.toolTip()));
        QVERIFY2(dlg.toolTip().contains("1 byte differs"), qPrintable(dlg.toolTip()));
        // The result line says where too, without a pointer resting on the dialog.
        QVERIFY2(dlg.ResultLine()->text().endsWith("verify failed: 0x400021 holds 0x00, the file 0x5A; 1 byte differs"),
                 qPrintable(dlg.ResultLine()->text()));
    }
    QVERIFY(dlg.ActionButton()->isEnabled());
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here;
// without it the test would not link.
QTEST_MAIN(TestDriveUploadDlg)
#include "tst_DriveUploadDlg.moc"
