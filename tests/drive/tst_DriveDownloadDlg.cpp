// The download dialog end to end on the simulated adapter, with the file question answered
// by the test.

#include "TransferDlgTestSupport.h"

#include <QLabel>

class TestDriveDownloadDlg : public QObject, private CTransferDlgFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void downloadEndToEnd();
    void downloadChecks_data();
    void downloadChecks();
    void reasonsAndResultStay();
    void downloadCancel_data();
    void downloadCancel();
    void downloadFailureKeepsTheFile();
    void downloadCloseAndEnterWhileRunning();
    void downloadSaveQuestion();
};

void TestDriveDownloadDlg::downloadEndToEnd()
{
    CDownloadDlg dlg(Link());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* pDownload = dlg.ActionButton();
    QVERIFY(dlg.EndAddrRadio()->isChecked());
    QVERIFY(dlg.EndEdit()->isEnabled());
    QVERIFY(!dlg.LengthEdit()->isEnabled());
    QVERIFY(dlg.StartEdit()->text().isEmpty());

    // First download: an end address.
    Type(dlg.StartEdit(), "0x80000");
    Type(dlg.EndEdit(), "0x800ff");
    dlg.m_strAnswer = Path("first");
    Click(dlg.ActionButton());
    QVERIFY(!pDownload->isEnabled());
    QVERIFY(dlg.IsWorkerRunning());
    QTRY_VERIFY(pDownload->isEnabled());
    QVERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(Path("first")), Rom(0x80000, 0x100));  // no extension added

    // Second download: a length; the question starts in the folder of the first answer,
    // with no file preselected.
    Click(dlg.LengthRadio());
    QVERIFY(!dlg.EndEdit()->isEnabled());
    QVERIFY(dlg.LengthEdit()->isEnabled());
    Type(dlg.StartEdit(), "0x9FFFF");
    Type(dlg.LengthEdit(), "1");
    dlg.m_strAnswer = Path("first");  // confirmed in the file question
    Click(dlg.ActionButton());
    QTRY_VERIFY(pDownload->isEnabled());
    QCOMPARE(ReadFile(Path("first")), Rom(0x9FFFF, 1));
    QCOMPARE(dlg.m_asked, (QStringList{QString(), m_pDir->path()}));

    m_pLog->Deliver();
    QCOMPARE(m_pLog->Count("step"), 11);
    QCOMPARE(m_pLog->Names().filter("error"), QStringList());
    QVERIFY(dlg.isVisible());
}

void TestDriveDownloadDlg::downloadChecks_data()
{
    QTest::addColumn<bool>("lengthMode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("endOrLength");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");  // the field whose reason line shows the refusal
    QTest::addColumn<QString>("reason");

    QTest::newRow("start below every window") << false << "0x7FFF" << "0x8000" << "error 152" << "start" << " Invalid start address";
    QTest::newRow("start not a number") << false << "8000h" << "0x8000" << "error 152" << "start" << " Invalid start address";
    QTest::newRow("end below start") << false << "0x8001" << "0x8000" << "error 153" << "end" << " Invalid end address";
    QTest::newRow("end in another window") << false << "0x8000" << "0x80000" << "error 153" << "end" << " Invalid end address";
    QTest::newRow("length 0") << true << "0x8000" << "0" << "error 154" << "length" << " Invalid length";
    QTest::newRow("length past the window") << true << "0xFFFF" << "2" << "error 154" << "length" << " Invalid length";
    QTest::newRow("file question cancelled") << false << "0x8000" << "0x8000" << "" << "" << "";
}

void TestDriveDownloadDlg::downloadChecks()
{
    QFETCH(bool, lengthMode);
    QFETCH(QString, start);
    QFETCH(QString, endOrLength);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(QString, reason);

    CDownloadDlg dlg(Link());
    dlg.show();
    if (lengthMode)
        Click(dlg.LengthRadio());
    Type(dlg.StartEdit(), start);
    Type(lengthMode ? dlg.LengthEdit() : dlg.EndEdit(), endOrLength);
    Click(dlg.ActionButton());
    m_pLog->Deliver();

    QCOMPARE(m_pLog->Names(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dlg.m_asked.size(), message.isEmpty() ? 1 : 0);  // no question after a failed check
    QVERIFY(!dlg.IsWorkerRunning());
    QVERIFY(dlg.ActionButton()->isEnabled());
    QCOMPARE(dlg.StartEdit()->text(), start);
    QVERIFY(m_pRig->Commands().empty());
    VerifyReasons(dlg, FieldNamed(dlg, field), reason);
}

// A reason stays until its own field is edited or a run starts; the result line stays
// through refusals until the next run starts.
void TestDriveDownloadDlg::reasonsAndResultStay()
{
    CDownloadDlg dlg(Link());
    dlg.show();
    QVERIFY(dlg.ResultLine()->isHidden());
    dlg.ShowResult(QStringLiteral("Downloaded 16 bytes"));
    QVERIFY(dlg.ResultLine()->isVisible());
    QVERIFY(!dlg.ResultLine()->wordWrap());
    QVERIFY(dlg.ResultLine()->textInteractionFlags() & Qt::TextSelectableByMouse);

    Type(dlg.StartEdit(), "0x7FFF");
    Type(dlg.EndEdit(), "0x8000");
    Click(dlg.ActionButton());
    VerifyReasons(dlg, dlg.StartEdit(), QStringLiteral(" Invalid start address"));
    QCOMPARE(dlg.ResultLine()->text(), QStringLiteral("Downloaded 16 bytes"));

    // Another field's edit leaves it; its own field's edit clears it.
    QTest::keyClicks(dlg.EndEdit(), "F");
    VerifyReasons(dlg, dlg.StartEdit(), QStringLiteral(" Invalid start address"));
    QTest::keyClick(dlg.StartEdit(), Qt::Key_Backspace);
    VerifyReasons(dlg, nullptr, QString());

    // Shown from outside, for any field; unknown fields are ignored; empty clears.
    dlg.ShowFieldReason(dlg.FileField(), QStringLiteral("Cannot create dumps/f.bin"));
    VerifyReasons(dlg, dlg.FileField(), QStringLiteral("Cannot create dumps/f.bin"));
    dlg.ShowFieldReason(dlg.CancelButton(), QStringLiteral("nowhere"));
    dlg.ShowFieldReason(dlg.FileField(), QString());
    VerifyReasons(dlg, nullptr, QString());

    // A run starts: the reasons and the last result go; the file chosen shows in its row.
    Click(dlg.LengthRadio());
    Type(dlg.StartEdit(), "0x8000");
    Type(dlg.LengthEdit(), "0");
    Click(dlg.ActionButton());
    VerifyReasons(dlg, dlg.LengthEdit(), QStringLiteral(" Invalid length"));
    Type(dlg.LengthEdit(), "16");
    // The refused length is typed over, so only a reason set from outside is left to clear.
    dlg.ShowFieldReason(dlg.StartEdit(), QStringLiteral("stale"));
    dlg.m_strAnswer = Path("f.bin");
    Click(dlg.ActionButton());
    VerifyReasons(dlg, nullptr, QString());
    QVERIFY(dlg.ResultLine()->isHidden());
    QVERIFY(dlg.FileField()->isVisible());
    QCOMPARE(dlg.FileField()->toolTip(), QDir::toNativeSeparators(Path("f.bin")));
    QTRY_VERIFY(!dlg.IsWorkerRunning());
}

void TestDriveDownloadDlg::downloadCancel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc key") << true;
}

void TestDriveDownloadDlg::downloadCancel()
{
    QFETCH(bool, escape);
    const std::uint32_t nChunk = (0x20000 + 9) / 10;
    m_pRig->pBus->SetLinkDelay(2000);
    CDownloadDlg dlg(Link());
    std::atomic<int> nAfterCancel{0};
    m_pRig->pTap->SetHook([&](const SSimCommand&) {
        if (dlg.CancelToken().IsCancelled())
            ++nAfterCancel;
    });

    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(dlg.StartEdit(), "0x80000");
    Type(dlg.EndEdit(), "0x9FFFF");
    dlg.m_strAnswer = Path("rom.bin");
    QVERIFY(WriteFileBytes(Path("rom.bin"), "the previous download"));
    Click(dlg.ActionButton());
    QVERIFY(QTest::qWaitFor([&] { return CountCode(m_pRig->Commands(), 1001) > 0; }, 20000));
    if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        Click(dlg.CancelButton());

    // Stopped after the read in hand, joined, and the whole chunks read are saved beside the
    // file, which keeps what it held.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.IsWorkerRunning());
    QVERIFY(nAfterCancel.load() <= 1);
    QCOMPARE(ReadFile(Path("rom.bin")), QByteArray("the previous download"));
    const QByteArray saved = ReadFile(Path("rom.bin.partial"));
    QVERIFY(saved.size() < 0x20000);
    QCOMPARE(saved.size() % nChunk, 0u);
    QCOMPARE(saved, Rom(0x80000, std::uint32_t(saved.size())));
}

// A download the adapter cut short: the chosen file keeps its bytes, and the dialog and the
// status bar say where the chunks read went; the next download clears the dialog's line.
void TestDriveDownloadDlg::downloadFailureKeepsTheFile()
{
    const QString strFile = Path("keep.bin");
    QVERIFY(WriteFileBytes(strFile, "the previous download"));
    m_pRig->pBus->ArmFault(ESimFault::Fail, 5);  // the second chunk's read command
    CDownloadDlg dlg(Link());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* pNote = dlg.NoteLabel();
    QVERIFY(pNote != nullptr);
    QVERIFY(pNote->text().isEmpty());
    Type(dlg.StartEdit(), "0x80000");
    Type(dlg.EndEdit(), "0x800FF");
    dlg.m_strAnswer = strFile;
    Click(dlg.ActionButton());
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    m_pLog->Deliver();

    const QString strNote = QStringLiteral("kept 26 of 256 bytes in %1.partial").arg(strFile);
    QCOMPARE(ReadFile(strFile), QByteArray("the previous download"));
    QCOMPARE(ReadFile(strFile + ".partial"), Rom(0x80000, 26));
    QCOMPARE(pNote->text(), strNote);
    QVERIFY(m_pLog->Has(strNote));
    QVERIFY(m_pLog->Has("error 150"));
    QVERIFY(dlg.isVisible());

    m_pRig->Replace();  // the frame's reconnect
    Click(dlg.ActionButton());
    QVERIFY(pNote->text().isEmpty());
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(strFile), Rom(0x80000, 0x100));
    QVERIFY(pNote->text().isEmpty());
}

void TestDriveDownloadDlg::downloadCloseAndEnterWhileRunning()
{
    CDownloadDlg dlg(Link());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(dlg.StartEdit(), "0x80000");
    Type(dlg.EndEdit(), "0x80FFF");
    dlg.m_strAnswer = Path("part.bin");
    Click(dlg.ActionButton());

    // The worker counts as running until its finished message has been handled here.
    QVERIFY(dlg.IsWorkerRunning());
    QVERIFY(!dlg.close());
    QTest::keyClick(&dlg, Qt::Key_Return);
    dlg.reject();
    QVERIFY(dlg.isVisible());

    QTRY_VERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(Path("part.bin")).size(), 0x1000);
    QVERIFY(dlg.close());
    QVERIFY(!dlg.isVisible());
}

// The real save question: the name box starts empty, and an existing file is replaced only
// after the question the file dialog asks.

void TestDriveDownloadDlg::downloadSaveQuestion()
{
#if defined(__SANITIZE_THREAD__)
    QSKIP("the file dialog's own threads upset ThreadSanitizer");
#endif
    const QString strOld = Path("old.bin");
    QVERIFY(WriteFileBytes(strOld, "old contents"));
    CDriveDownloadDlg dlg(nullptr, Link());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(dlg.StartEdit(), "0x80000");
    Type(dlg.EndEdit(), "0x800FF");

    // Choosing the existing file asks; No leaves the file dialog up, and cancelling it
    // leaves the file as it was.
    QStringList names;
    bool bConfirms = false;
    QString strQuestion;
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            names << NameBox(p);
            bConfirms = !p->testOption(QFileDialog::DontConfirmOverwrite);
            Choose(p, strOld);
        });
        driver.MessageBox([&](QMessageBox* p) {
            strQuestion = p->text();
            Press(p, QMessageBox::No);
        });
        driver.FileDialog([&](QFileDialog* p) { Dismiss(p); });
        Click(dlg.ActionButton());
        QVERIFY(driver.Done());
    }
    QVERIFY(bConfirms);
    QVERIFY2(strQuestion.contains("old.bin"), qPrintable(strQuestion));
    QVERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(strOld), QByteArray("old contents"));
    QVERIFY(m_pRig->Commands().empty());

    // Yes replaces it.
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            names << NameBox(p);
            Choose(p, strOld);
        });
        driver.MessageBox([&](QMessageBox* p) { Press(p, QMessageBox::Yes); });
        Click(dlg.ActionButton());
        QVERIFY(driver.Done());
    }
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(strOld), Rom(0x80000, 0x100));

    // The next question starts in that file's folder with the name box empty.
    QString strFolder;
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            names << NameBox(p);
            strFolder = p->directory().absolutePath();
            Dismiss(p);
        });
        Click(dlg.ActionButton());
        QVERIFY(driver.Done());
    }
    QCOMPARE(names, (QStringList{QString(), QString(), QString()}));
    QCOMPARE(strFolder, QDir(m_pDir->path()).absolutePath());
    QCOMPARE(ReadFile(strOld), Rom(0x80000, 0x100));
}

// The real open question starts in the folder of the last file, with nothing preselected.

QTEST_MAIN(TestDriveDownloadDlg)
#include "tst_DriveDownloadDlg.moc"
