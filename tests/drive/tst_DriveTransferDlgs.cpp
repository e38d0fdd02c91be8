// The download and upload dialogs end to end on the simulated adapter, with the file
// question answered by the test.

#include "TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "drive/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

template <class TDialog>
class CAnswering : public TDialog
{
public:
    QString m_strAnswer;
    QStringList m_asked;  // the initial folder of every question

protected:
    QString PromptForFile(const QString& strInitialDir) override
    {
        m_asked << strInitialDir;
        return m_strAnswer;
    }
};

using CDownloadDlg = CAnswering<CDriveDownloadDlg>;
using CUploadDlg = CAnswering<CDriveUploadDlg>;

QLineEdit* Edit(QWidget* pDlg, int nId)
{
    return dynamic_cast<QLineEdit*>(GetDlgItem(pDlg, nId));
}

void Type(QWidget* pDlg, int nId, const QString& strText)
{
    QLineEdit* pEdit = Edit(pDlg, nId);
    QVERIFY(pEdit != nullptr);
    pEdit->clear();
    QTest::keyClicks(pEdit, strText);
}

void Click(QWidget* pDlg, int nId)
{
    auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(pDlg, nId));
    QVERIFY(pButton != nullptr);
    pButton->click();
}

QByteArray ReadFile(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Rom(std::uint32_t nAddress, std::uint32_t nCount)
{
    QByteArray out;
    for (std::uint32_t i = 0; i < nCount; ++i)
        out.append(char(CSimAdapter::InitialRomByte(nAddress + i)));
    return out;
}

int CountCode(const std::vector<SSimCommand>& cmds, std::uint32_t nCode)
{
    return int(std::count_if(cmds.begin(), cmds.end(), [&](const SSimCommand& c) { return c.nCode == nCode; }));
}

} // namespace

class TestDriveTransferDlgs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadEndToEnd();
    void downloadChecks_data();
    void downloadChecks();
    void downloadCancel_data();
    void downloadCancel();
    void downloadCloseAndEnterWhileRunning();

    void uploadInitialState();
    void uploadChecks_data();
    void uploadChecks();

private:
    QString Path(const QString& name) const { return m_pDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
};

void TestDriveTransferDlgs::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    AfxSetMainWnd(m_pLog->Handle());
}

void TestDriveTransferDlgs::cleanup()
{
    AfxSetMainWnd(0);
    m_pLog.reset();
    m_pRig.reset();
    m_pDir.reset();
}

void TestDriveTransferDlgs::downloadEndToEnd()
{
    CDownloadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* pDownload = GetDlgItemAs<QPushButton>(&dlg, IDC_DOWNLOAD);
    QVERIFY(GetDlgItemAs<QRadioButton>(&dlg, IDC_END_ADDR)->isChecked());
    QVERIFY(Edit(&dlg, IDC_EDIT_END)->isEnabled());
    QVERIFY(!Edit(&dlg, IDC_EDIT_LENGTH)->isEnabled());
    QVERIFY(Edit(&dlg, IDC_EDIT_START)->text().isEmpty());

    // First download: an end address.
    Type(&dlg, IDC_EDIT_START, "0x80000");
    Type(&dlg, IDC_EDIT_END, "0x800ff");
    dlg.m_strAnswer = Path("first");
    Click(&dlg, IDC_DOWNLOAD);
    QVERIFY(!pDownload->isEnabled());
    QVERIFY(dlg.IsWorkerRunning());
    QTRY_VERIFY(pDownload->isEnabled());
    QVERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(Path("first")), Rom(0x80000, 0x100));  // no extension added

    // Second download: a length; the question starts where the first answer was.
    Click(&dlg, IDC_LENGTH);
    QVERIFY(!Edit(&dlg, IDC_EDIT_END)->isEnabled());
    QVERIFY(Edit(&dlg, IDC_EDIT_LENGTH)->isEnabled());
    Type(&dlg, IDC_EDIT_START, "0x9FFFF");
    Type(&dlg, IDC_EDIT_LENGTH, "1");
    dlg.m_strAnswer = Path("first");  // an existing file is replaced without a question
    Click(&dlg, IDC_DOWNLOAD);
    QTRY_VERIFY(pDownload->isEnabled());
    QCOMPARE(ReadFile(Path("first")), Rom(0x9FFFF, 1));
    QCOMPARE(dlg.m_asked, (QStringList{QString(), Path("first")}));

    m_pLog->Deliver();
    QCOMPARE(m_pLog->Count("step"), 11);
    QCOMPARE(m_pLog->Names().filter("error"), QStringList());
    QVERIFY(dlg.isVisible());
}

void TestDriveTransferDlgs::downloadChecks_data()
{
    QTest::addColumn<bool>("lengthMode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("endOrLength");
    QTest::addColumn<QString>("message");

    QTest::newRow("start below every window") << false << "0x7FFF" << "0x8000" << "error 152";
    QTest::newRow("start not a number") << false << "8000h" << "0x8000" << "error 152";
    QTest::newRow("end below start") << false << "0x8001" << "0x8000" << "error 153";
    QTest::newRow("end in another window") << false << "0x8000" << "0x80000" << "error 153";
    QTest::newRow("length 0") << true << "0x8000" << "0" << "error 154";
    QTest::newRow("length past the window") << true << "0xFFFF" << "2" << "error 154";
    QTest::newRow("file question cancelled") << false << "0x8000" << "0x8000" << "";
}

void TestDriveTransferDlgs::downloadChecks()
{
    QFETCH(bool, lengthMode);
    QFETCH(QString, start);
    QFETCH(QString, endOrLength);
    QFETCH(QString, message);

    CDownloadDlg dlg;
    dlg.show();
    if (lengthMode)
        Click(&dlg, IDC_LENGTH);
    Type(&dlg, IDC_EDIT_START, start);
    Type(&dlg, lengthMode ? IDC_EDIT_LENGTH : IDC_EDIT_END, endOrLength);
    Click(&dlg, IDC_DOWNLOAD);
    m_pLog->Deliver();

    QCOMPARE(m_pLog->Names(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dlg.m_asked.size(), message.isEmpty() ? 1 : 0);  // no question after a failed check
    QVERIFY(!dlg.IsWorkerRunning());
    QVERIFY(GetDlgItem(&dlg, IDC_DOWNLOAD)->isEnabled());
    QCOMPARE(Edit(&dlg, IDC_EDIT_START)->text(), start);
    QVERIFY(m_pRig->Commands().empty());
}

void TestDriveTransferDlgs::downloadCancel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc key") << true;
}

void TestDriveTransferDlgs::downloadCancel()
{
    QFETCH(bool, escape);
    const std::uint32_t nChunk = (0x20000 + 9) / 10;
    m_pRig->pBus->SetLinkDelay(2000);

    CDownloadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(&dlg, IDC_EDIT_START, "0x80000");
    Type(&dlg, IDC_EDIT_END, "0x9FFFF");
    dlg.m_strAnswer = Path("rom.bin");
    Click(&dlg, IDC_DOWNLOAD);
    QVERIFY(QTest::qWaitFor([&] { return CountCode(m_pRig->Commands(), 1001) > 0; }, 20000));
    if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        Click(&dlg, IDCANCEL);

    // Stopped at a chunk boundary, joined, and the chunks read are saved.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.IsWorkerRunning());
    const QByteArray saved = ReadFile(Path("rom.bin"));
    QVERIFY(saved.size() > 0);
    QVERIFY(saved.size() < 0x20000);
    QCOMPARE(saved.size() % nChunk, 0u);
    QCOMPARE(saved, Rom(0x80000, std::uint32_t(saved.size())));
}

void TestDriveTransferDlgs::downloadCloseAndEnterWhileRunning()
{
    CDownloadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(&dlg, IDC_EDIT_START, "0x80000");
    Type(&dlg, IDC_EDIT_END, "0x80FFF");
    dlg.m_strAnswer = Path("part.bin");
    Click(&dlg, IDC_DOWNLOAD);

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

void TestDriveTransferDlgs::uploadInitialState()
{
    CUploadDlg dlg;
    QVERIFY(GetDlgItemAs<QRadioButton>(&dlg, IDC_FILE_LENGTH)->isChecked());
    QVERIFY(Edit(&dlg, IDC_EDIT_START)->isEnabled());
    QVERIFY(!Edit(&dlg, IDC_EDIT_END)->isEnabled());
    QVERIFY(!Edit(&dlg, IDC_EDIT_LENGTH)->isEnabled());
    Click(&dlg, IDC_END_ADDR);
    QVERIFY(Edit(&dlg, IDC_EDIT_END)->isEnabled());
    QVERIFY(!GetDlgItemAs<QRadioButton>(&dlg, IDC_FILE_LENGTH)->isChecked());
}

void TestDriveTransferDlgs::uploadChecks_data()
{
    QTest::addColumn<int>("mode");  // the radio button's id
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("endOrLength");
    QTest::addColumn<int>("fileSize");  // -1: the answer names no file; -2: no answer
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("bytesWritten");  // -1: no worker started

    QTest::newRow("file length fills the window") << int(IDC_FILE_LENGTH) << "0x8000" << "" << 0x8000 << "" << 1 << 0x8000;
    QTest::newRow("file length one past the window")
        << int(IDC_FILE_LENGTH) << "0x8001" << "" << 0x8000 << "error 154" << 1 << -1;
    QTest::newRow("file length, empty file") << int(IDC_FILE_LENGTH) << "0x400000" << "" << 0 << "" << 1 << 0;
    QTest::newRow("file length, unreadable file") << int(IDC_FILE_LENGTH) << "0x8000" << "" << -1 << "error 151" << 1 << -1;
    QTest::newRow("file length, question cancelled") << int(IDC_FILE_LENGTH) << "0x8000" << "" << -2 << "" << 1 << -1;
    QTest::newRow("ROM start") << int(IDC_FILE_LENGTH) << "0x80000" << "" << 16 << "error 152" << 0 << -1;
    QTest::newRow("end address, short file") << int(IDC_END_ADDR) << "0x8000" << "0x80FF" << 16 << "" << 1 << 0x100;
    QTest::newRow("end address past the window") << int(IDC_END_ADDR) << "0x8000" << "0x10000" << 16 << "error 153" << 0 << -1;
    QTest::newRow("length 0") << int(IDC_LENGTH) << "0x8000" << "0" << 16 << "error 154" << 0 << -1;
    QTest::newRow("length, question cancelled") << int(IDC_LENGTH) << "0x8000" << "4" << -2 << "" << 1 << -1;
}

void TestDriveTransferDlgs::uploadChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, start);
    QFETCH(QString, endOrLength);
    QFETCH(int, fileSize);
    QFETCH(QString, message);
    QFETCH(int, questions);
    QFETCH(int, bytesWritten);

    CUploadDlg dlg;
    dlg.show();
    if (fileSize >= 0) {
        QFile f(Path("up.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(fileSize, char(0x5A)));
    }
    dlg.m_strAnswer = fileSize == -2 ? QString() : Path("up.bin");
    Click(&dlg, mode);
    Type(&dlg, IDC_EDIT_START, start);
    if (mode != IDC_FILE_LENGTH)
        Type(&dlg, mode == IDC_END_ADDR ? IDC_EDIT_END : IDC_EDIT_LENGTH, endOrLength);
    Click(&dlg, IDC_UPLOAD);
    QCOMPARE(dlg.IsWorkerRunning(), bytesWritten >= 0);
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    m_pLog->Deliver();

    QCOMPARE(dlg.m_asked.size(), questions);
    QCOMPARE(m_pLog->Names().filter("error"), message.isEmpty() ? QStringList() : QStringList{message});
    const auto cmds = m_pRig->Commands();
    if (bytesWritten < 0) {
        QVERIFY(cmds.empty());
        QVERIFY(!m_pLog->Has("update"));
    } else {
        QCOMPARE(CountCode(cmds, 1000), 2 + bytesWritten);  // the preamble, then one per byte
        QVERIFY(m_pLog->Has("update"));
    }
    QVERIFY(GetDlgItem(&dlg, IDC_UPLOAD)->isEnabled());
}

QTEST_MAIN(TestDriveTransferDlgs)
#include "tst_DriveTransferDlgs.moc"
