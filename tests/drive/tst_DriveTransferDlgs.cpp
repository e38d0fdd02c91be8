// The download and upload dialogs end to end on the simulated adapter, with the file
// question answered by the test.

#include "TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "platform/NumEdit.h"
#include "drive/UploadWorker.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// Stands in for a dialog's file question, so Click on the action button runs straight through
// without a modal dialog. The real question is tested with the plain dialog classes and
// CModalDriver instead.
template <class TDialog>
class CAnswering : public TDialog
{
public:
    // Left empty, the dialog takes it as a cancelled question: no worker starts and no command
    // goes out.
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

// Null when the control is not a line edit; dynamic_cast passes a null control through as null.
QLineEdit* Edit(QWidget* pDlg, int nId)
{
    return dynamic_cast<QLineEdit*>(GetDlgItem(pDlg, nId));
}

// Replaces the field's text with real key events, so the edit's own input handling sees them. A
// disabled edit takes no keys, so the radio button that enables a field has to be clicked first. A
// failed QVERIFY here returns from this helper only; by default the calling test runs on, already
// marked as failed.
void Type(QWidget* pDlg, int nId, const QString& strText)
{
    QLineEdit* pEdit = Edit(pDlg, nId);
    QVERIFY(pEdit != nullptr);
    pEdit->clear();
    QTest::keyClicks(pEdit, strText);
}

// click() runs the button's handlers before it returns and does nothing on a disabled button. A
// handler that opens a modal dialog therefore keeps this call from returning until that dialog is
// closed.
void Click(QWidget* pDlg, int nId)
{
    auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(pDlg, nId));
    QVERIFY(pButton != nullptr);
    pButton->click();
}

// A file that cannot be opened reads as empty, so an empty result does not tell a missing file
// from an empty one.
QByteArray ReadFile(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. The bytes are flushed when f is destroyed, so the file is complete
// once this returns.
bool WriteFileBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile f(strPath);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Answers the modal dialogs that open while it lives, one step per dialog, from a polling
// timer: each step gets the active modal widget of its kind and acts on it. What a step does
// to end its dialog is queued, so that a dialog it opens in turn is served too.
class CModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;

    // Has to be constructed, and given its steps, before the click that opens the first dialog:
    // that click blocks in the dialog's own event loop, where this timer still fires.
    CModalDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
        m_waiting.start();
    }
    // Steps are served strictly in the order they were added. The static_cast holds because Poll
    // has matched the widget's type to the flag before it calls the step.
    void FileDialog(std::function<void(QFileDialog*)> step)
    {
        m_steps.push_back({true, [step](QWidget* p) { step(static_cast<QFileDialog*>(p)); }});
    }
    void MessageBox(std::function<void(QMessageBox*)> step)
    {
        m_steps.push_back({false, [step](QWidget* p) { step(static_cast<QMessageBox*>(p)); }});
    }
    // True once every step has been handed its dialog. Checked after Click has returned, it also
    // means that those dialogs have closed.
    bool Done() const { return m_steps.empty(); }

private:
    // Serves at most one step per tick, and leaves the front step in place while the active modal
    // widget is missing, hidden, already served or of the other kind.
    void Poll()
    {
        QWidget* pModal = QApplication::activeModalWidget();
        // A step that never matches fails the test rather than hanging it.
        if (m_waiting.hasExpired(20000)) {
            // Repeats on every tick, so stacked dialogs are rejected one after another until the
            // blocked click returns; the unserved step then makes Done() false.
            if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                pDialog->reject();
            return;
        }
        // A step only queues the end of its dialog, so the same dialog may still be active at the
        // next tick. Without the m_pLast test it would use up the following step as well.
        if (m_steps.empty() || pModal == nullptr || !pModal->isVisible() || pModal == m_pLast)
            return;
        const bool bFileDialog = qobject_cast<QFileDialog*>(pModal) != nullptr;
        if (!bFileDialog && qobject_cast<QMessageBox*>(pModal) == nullptr)
            return;
        if (bFileDialog != m_steps.front().first)
            return;
        m_pLast = pModal;
        m_waiting.restart();
        // Copied out and removed before it runs, so the function outlives the erase and the queue
        // already shows the next step while this one acts.
        const Step step = m_steps.front().second;
        m_steps.erase(m_steps.begin());
        step(pModal);
    }

    QTimer m_timer;
    // Time since construction or since the last step served, so the limit in Poll applies to each
    // step and not to the whole sequence.
    QElapsedTimer m_waiting;
    std::vector<std::pair<bool, Step>> m_steps;  // true: the step is a file dialog's
    // Only the latest dialog is remembered. After file dialog, message box, No, the file dialog
    // differs from m_pLast again and gets the third step. QPointer turns null when the dialog is
    // destroyed, so a new one at the same address is not mistaken for it.
    QPointer<QWidget> m_pLast;  // served already; a dialog shown again is a new one
};

// Looks up the object name inside Qt's own widget file dialog; a native dialog has no such child
// and gives null.
QLineEdit* NameEdit(QFileDialog* pDialog)
{
    return pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The placeholder keeps a missing name box from passing as an empty one when tests compare with
// QString().
QString NameBox(QFileDialog* pDialog)
{
    QLineEdit* pEdit = NameEdit(pDialog);
    return pEdit != nullptr ? pEdit->text() : QStringLiteral("<no name box>");
}

// Types strPath into the name box and presses the dialog's OK, after the step has returned.
// (selectFile() leaves a focused name box alone.)
void Choose(QFileDialog* pDialog, const QString& strPath)
{
    if (QLineEdit* pEdit = NameEdit(pDialog))
        pEdit->setText(strPath);
    QDialog* pBase = pDialog;  // QFileDialog's own accept() is reached through the base
    // Run directly, accept() would open the overwrite question with Poll still on the stack. With
    // pDialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, pDialog, [pBase] { pBase->accept(); });
}

void Dismiss(QDialog* pDialog)
{
    QTimer::singleShot(0, pDialog, [pDialog] { pDialog->reject(); });
}

// Clicks the button rather than closing the box, so the code that asked sees this button as the
// answer. The box must have that button.
void Press(QMessageBox* pBox, QMessageBox::StandardButton button)
{
    QAbstractButton* pButton = pBox->button(button);
    QTimer::singleShot(0, pButton, [pButton] { pButton->click(); });
}

// The bytes a download of this range should give, computed address by address: Rom(0x80000, 0x100)
// covers 0x80000 to 0x800FF. Data read from a shifted address shows up as a mismatch.
QByteArray Rom(std::uint32_t nAddress, std::uint32_t nCount)
{
    QByteArray out;
    for (std::uint32_t i = 0; i < nCount; ++i)
        out.append(char(CSimAdapter::InitialRomByte(nAddress + i)));
    return out;
}

// The tests here count code 1000, a memory write, and code 1001, a memory read.
int CountCode(const std::vector<SSimCommand>& cmds, std::uint32_t nCode)
{
    return int(std::count_if(cmds.begin(), cmds.end(), [&](const SSimCommand& c) { return c.nCode == nCode; }));
}

} // namespace

// Each test gets a new directory, simulated rig and message log from init(). The log stands in as
// the main window, so what the dialogs and workers post there can be compared by name after
// Deliver().
class TestDriveTransferDlgs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadEndToEnd();
    void downloadChecks_data();
    void downloadChecks();
    void downloadCancel_data();
    void downloadCancel();
    void downloadCloseAndEnterWhileRunning();
    void downloadSaveQuestion();

    void uploadInitialState();
    void uploadChecks_data();
    void uploadChecks();
    void uploadCancel_data();
    void uploadCancel();
    void uploadOpenQuestion();
    void uploadVerifyBoxRemembered();
    void uploadVerify_data();
    void uploadVerify();

private:
    QString Path(const QString& name) const { return m_pDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
    // Lives as long as the test object, because XDG_CONFIG_HOME points into it for the whole run.
    QTemporaryDir m_config;
};

void TestDriveTransferDlgs::initTestCase()
{
    // The "Verify" box is kept in the user's settings: never the real user's.
    QVERIFY(m_config.isValid());
    // Set before init() makes the first QSettings, so that its clear() also acts on the temporary
    // folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestDriveTransferDlgs::init()
{
    // Starts each test with the "Verify" box clear. Tests toggle it with a click, so a value left
    // by an earlier test would turn the box off instead of on.
    QSettings(QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("Morvel")).clear();
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    // Messages for the main window now land in this test's log.
    AfxSetMainWnd(m_pLog->Handle());
}

void TestDriveTransferDlgs::cleanup()
{
    // Unset before the log goes, so that the main window handle never refers to a destroyed log.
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
    // No event loop has run since the click, so the worker's finished message cannot have been
    // handled yet, however fast the download was. These two checks do not race with it.
    QVERIFY(!pDownload->isEnabled());
    QVERIFY(dlg.IsWorkerRunning());
    // QTRY_VERIFY processes events while it waits, which is what lets the finished message arrive
    // and enable the button.
    QTRY_VERIFY(pDownload->isEnabled());
    QVERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(Path("first")), Rom(0x80000, 0x100));  // no extension added

    // Second download: a length; the question starts in the folder of the first answer,
    // with no file preselected.
    Click(&dlg, IDC_LENGTH);
    QVERIFY(!Edit(&dlg, IDC_EDIT_END)->isEnabled());
    QVERIFY(Edit(&dlg, IDC_EDIT_LENGTH)->isEnabled());
    Type(&dlg, IDC_EDIT_START, "0x9FFFF");
    Type(&dlg, IDC_EDIT_LENGTH, "1");
    dlg.m_strAnswer = Path("first");  // confirmed in the file question
    Click(&dlg, IDC_DOWNLOAD);
    QTRY_VERIFY(pDownload->isEnabled());
    // One byte where 256 were: the second download replaced the file and did not write over its
    // beginning.
    QCOMPARE(ReadFile(Path("first")), Rom(0x9FFFF, 1));
    QCOMPARE(dlg.m_asked, (QStringList{QString(), m_pDir->path()}));

    m_pLog->Deliver();
    // A download is cut into chunks of a tenth, rounded up, with one step each. 256 bytes give
    // chunks of (256 + 9) / 10 = 26, so nine full ones and one of 22: 10 steps. The single byte
    // adds 1.
    QCOMPARE(m_pLog->Count("step"), 11);
    QCOMPARE(m_pLog->Names().filter("error"), QStringList());
    QVERIFY(dlg.isVisible());
}

void TestDriveTransferDlgs::downloadChecks_data()
{
    QTest::addColumn<bool>("lengthMode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("endOrLength");
    // Empty when the input passes the checks, so that the file question is reached.
    QTest::addColumn<QString>("message");

    QTest::newRow("start below every window") << false << "0x7FFF" << "0x8000" << "error 152";
    QTest::newRow("start not a number") << false << "8000h" << "0x8000" << "error 152";
    QTest::newRow("end below start") << false << "0x8001" << "0x8000" << "error 153";
    // Both addresses are valid by themselves; the range is refused because it has to lie within
    // one window.
    QTest::newRow("end in another window") << false << "0x8000" << "0x80000" << "error 153";
    QTest::newRow("length 0") << true << "0x8000" << "0" << "error 154";
    // The last byte would be 0xFFFF + 2 - 1 = 0x10000, one past the window's end at 0xFFFF.
    QTest::newRow("length past the window") << true << "0xFFFF" << "2" << "error 154";
    // Start and end are inclusive, so equal addresses are a valid range of one byte.
    QTest::newRow("file question cancelled") << false << "0x8000" << "0x8000" << "";
}

void TestDriveTransferDlgs::downloadChecks()
{
    QFETCH(bool, lengthMode);
    QFETCH(QString, start);
    QFETCH(QString, endOrLength);
    QFETCH(QString, message);

    // m_strAnswer stays empty, so even the row that passes the checks ends at the question and no
    // row may send a command.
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
    // A tenth of the range rounded up: (131072 + 9) / 10 = 13108. Nine such chunks leave 13100 for
    // the last, so a complete file would not be a multiple of nChunk.
    const std::uint32_t nChunk = (0x20000 + 9) / 10;
    // Slows the link so that the download is still under way when Cancel is clicked.
    m_pRig->pBus->SetLinkDelay(2000);
    // Atomic because the hook counts on the worker's thread while the test reads the count here.
    std::atomic<int> nAfterCancel{0};
    m_pRig->pTap->SetHook([&](const SSimCommand&) {
        if (g_bCancelDownload.load() != 0)
            ++nAfterCancel;
    });

    CDownloadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(&dlg, IDC_EDIT_START, "0x80000");
    Type(&dlg, IDC_EDIT_END, "0x9FFFF");
    dlg.m_strAnswer = Path("rom.bin");
    Click(&dlg, IDC_DOWNLOAD);
    // Waits for the first read command, so that the cancel meets a transfer in progress and not a
    // worker that has yet to start.
    QVERIFY(QTest::qWaitFor([&] { return CountCode(m_pRig->Commands(), 1001) > 0; }, 20000));
    if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        Click(&dlg, IDCANCEL);

    // Stopped after the read in hand, joined, and the whole chunks read are saved.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.IsWorkerRunning());
    // One command may follow the flag: the worker can have checked it just before it was set.
    QVERIFY(nAfterCancel.load() <= 1);
    const QByteArray saved = ReadFile(Path("rom.bin"));
    QVERIFY(saved.size() < 0x20000);
    // Zero also passes, for a cancel that came before the first chunk was complete.
    QCOMPARE(saved.size() % nChunk, 0u);
    QCOMPARE(saved, Rom(0x80000, std::uint32_t(saved.size())));
}

void TestDriveTransferDlgs::uploadCancel_data()
{
    QTest::addColumn<uint>("queue");  // the controller's queue depth
    QTest::newRow("queued") << USB_QUEUE_DEPTH_DEFAULT;
    QTest::newRow("one at a time") << 1u;
}

// Cancels in the middle of a chunk of queued one-byte writes, then checks that the commands sent
// and the bytes in the simulated RAM agree exactly.
void TestDriveTransferDlgs::uploadCancel()
{
    QFETCH(uint, queue);
    SetUsbQueueDepth(queue);
    // The old rig is destroyed first; assigning the new one directly would build it while the old
    // one still existed.
    m_pRig.reset();
    m_pRig = std::make_unique<SSimRig>();  // its controller takes the depth
    // Put back at once, so that a failure further down cannot leave the changed depth to later
    // tests.
    SetUsbQueueDepth(USB_QUEUE_DEPTH_DEFAULT);
    const std::uint32_t nWindow = g_pUsbController.Get()->WriteWindow();
    QCOMPARE(nWindow, queue == 1 ? 1u : ADAPTER_WRITE_WINDOW);
    // A chunk of the external RAM window is 26215 one-byte commands.
    QVERIFY(WriteFileBytes(Path("big.bin"), QByteArray(0x40000, char(0x5A))));
    m_pRig->pBus->SetLinkDelay(50);
    std::atomic<int> nAfterCancel{0};
    m_pRig->pTap->SetHook([&](const SSimCommand&) {
        if (g_bCancelUpload.load() != 0)
            ++nAfterCancel;
    });

    CUploadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(&dlg, IDC_EDIT_START, "0x400000");
    dlg.m_strAnswer = Path("big.bin");
    Click(&dlg, IDC_UPLOAD);
    // Past the preamble and well inside the first chunk, so the cancel has to act between writes
    // and not only between chunks.
    QVERIFY(QTest::qWaitFor([&] { return m_pRig->Commands().size() > 100; }, 20000));
    Click(&dlg, IDCANCEL);

    // Cancel returned once the window of commands in hand was done (one at a time, the
    // command in hand): nothing went out after it.
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.IsWorkerRunning());
    QVERIFY2(nAfterCancel.load() <= int(nWindow), qPrintable(QString::number(nAfterCancel.load())));
    // The first two commands are the access preamble; each one after it writes one byte.
    const std::size_t nWritten = m_pRig->Commands().size() - 2;
    // Also keeps ram[nWritten] below within the 26215 bytes fetched.
    QVERIFY(nWritten < 26215);
    const auto ram = m_pRig->pAdapter->DriveBytes(0x400000, 26215);
    // Every write sent has landed. With 152 commands, 150 bytes hold 0x5A and ram[150] is still 0.
    QCOMPARE(std::size_t(std::count(ram.begin(), ram.end(), std::uint8_t(0x5A))), nWritten);
    QCOMPARE(ram[nWritten], std::uint8_t(0));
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
    // Unlike the Cancel button and Esc, which stop the worker and close the dialog, close(), Enter
    // and a direct reject() leave the dialog open and the download running.
    QVERIFY(!dlg.close());
    QTest::keyClick(&dlg, Qt::Key_Return);
    dlg.reject();
    QVERIFY(dlg.isVisible());

    QTRY_VERIFY(!dlg.IsWorkerRunning());
    // The full 0x80000 to 0x80FFF, so none of the attempts above cut the download short.
    QCOMPARE(ReadFile(Path("part.bin")).size(), 0x1000);
    QVERIFY(dlg.close());
    QVERIFY(!dlg.isVisible());
}

// The real save question: the name box starts empty, and an existing file is replaced only
// after the question the file dialog asks.
void TestDriveTransferDlgs::downloadSaveQuestion()
{
#if defined(__SANITIZE_THREAD__)
    QSKIP("the file dialog's own threads upset ThreadSanitizer");
#endif
    const QString strOld = Path("old.bin");
    QVERIFY(WriteFileBytes(strOld, "old contents"));
    // The plain class, not CAnswering, so the click opens the real file dialog.
    CDriveDownloadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(&dlg, IDC_EDIT_START, "0x80000");
    Type(&dlg, IDC_EDIT_END, "0x800FF");

    // Choosing the existing file asks; No leaves the file dialog up, and cancelling it
    // leaves the file as it was.
    QStringList names;
    bool bConfirms = false;
    QString strQuestion;
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            names << NameBox(p);
            // Shows that the file dialog itself is set to ask before overwriting.
            bConfirms = !p->testOption(QFileDialog::DontConfirmOverwrite);
            Choose(p, strOld);
        });
        driver.MessageBox([&](QMessageBox* p) {
            strQuestion = p->text();
            Press(p, QMessageBox::No);
        });
        // Serves the first file dialog a second time, once No has brought it back.
        driver.FileDialog([&](QFileDialog* p) { Dismiss(p); });
        Click(&dlg, IDC_DOWNLOAD);
        QVERIFY(driver.Done());
    }
    QVERIFY(bConfirms);
    QVERIFY2(strQuestion.contains("old.bin"), qPrintable(strQuestion));
    QVERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(ReadFile(strOld), QByteArray("old contents"));
    // The question comes before any traffic, so a cancelled one leaves the adapter untouched.
    QVERIFY(m_pRig->Commands().empty());

    // Yes replaces it.
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            names << NameBox(p);
            Choose(p, strOld);
        });
        driver.MessageBox([&](QMessageBox* p) { Press(p, QMessageBox::Yes); });
        Click(&dlg, IDC_DOWNLOAD);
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
        Click(&dlg, IDC_DOWNLOAD);
        QVERIFY(driver.Done());
    }
    // One entry for each of the three clicks; the dialog that came back after No was dismissed
    // without recording its name box.
    QCOMPARE(names, (QStringList{QString(), QString(), QString()}));
    QCOMPARE(strFolder, QDir(m_pDir->path()).absolutePath());
    QCOMPARE(ReadFile(strOld), Rom(0x80000, 0x100));
}

// The real open question starts in the folder of the last file, with nothing preselected.
void TestDriveTransferDlgs::uploadOpenQuestion()
{
#if defined(__SANITIZE_THREAD__)
    QSKIP("the file dialog's own threads upset ThreadSanitizer");
#endif
    const QString strFile = Path("up.bin");
    QVERIFY(WriteFileBytes(strFile, QByteArray(16, char(0x5A))));
    CDriveUploadDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Type(&dlg, IDC_EDIT_START, "0x8000");

    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) { Choose(p, strFile); });
        Click(&dlg, IDC_UPLOAD);
        QVERIFY(driver.Done());
    }
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    QCOMPARE(m_pRig->pAdapter->DriveBytes(0x8000, 16), std::vector<std::uint8_t>(16, 0x5A));

    // Not empty, so the comparison below cannot pass unless the step really read the name box.
    QString strName = QStringLiteral("<not asked>");
    QString strFolder;
    {
        CModalDriver driver;
        driver.FileDialog([&](QFileDialog* p) {
            strName = NameBox(p);
            strFolder = p->directory().absolutePath();
            Dismiss(p);
        });
        Click(&dlg, IDC_UPLOAD);
        QVERIFY(driver.Done());
    }
    QCOMPARE(strName, QString());
    QCOMPARE(strFolder, QDir(m_pDir->path()).absolutePath());
}

// The dialog is never shown: checked and enabled states are set up by its constructor.
void TestDriveTransferDlgs::uploadInitialState()
{
    CUploadDlg dlg;
    QVERIFY(GetDlgItemAs<QRadioButton>(&dlg, IDC_FILE_LENGTH)->isChecked());
    QVERIFY(Edit(&dlg, IDC_EDIT_START)->isEnabled());
    QVERIFY(!Edit(&dlg, IDC_EDIT_END)->isEnabled());
    QVERIFY(!Edit(&dlg, IDC_EDIT_LENGTH)->isEnabled());
    Click(&dlg, IDC_END_ADDR);
    QVERIFY(Edit(&dlg, IDC_EDIT_END)->isEnabled());
    // The radio buttons exclude each other, so picking the end address clears the file length
    // choice.
    QVERIFY(!GetDlgItemAs<QRadioButton>(&dlg, IDC_FILE_LENGTH)->isChecked());
}

void TestDriveTransferDlgs::uploadChecks_data()
{
    QTest::addColumn<int>("mode");  // the radio button's id
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("endOrLength");
    QTest::addColumn<int>("fileSize");  // -1: the answer names no file; -2: no answer
    QTest::addColumn<QString>("message");
    // With the file length mode the range can be checked only once the file is known, so its error
    // 154 comes after one question. The other modes refuse a bad range with none.
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("bytesWritten");  // -1: no worker started

    // 0x8000 + 0x8000 - 1 = 0xFFFF, the window's last byte; starting one higher in the next row
    // ends at 0x10000 and is refused.
    QTest::newRow("file length fills the window") << int(IDC_FILE_LENGTH) << "0x8000" << "" << 0x8000 << "" << 1 << 0x8000;
    QTest::newRow("file length one past the window")
        << int(IDC_FILE_LENGTH) << "0x8001" << "" << 0x8000 << "error 154" << 1 << -1;
    // An empty file is not an error: the worker runs and sends just the two preamble writes.
    QTest::newRow("file length, empty file") << int(IDC_FILE_LENGTH) << "0x400000" << "" << 0 << "" << 1 << 0;
    QTest::newRow("file length, unreadable file") << int(IDC_FILE_LENGTH) << "0x8000" << "" << -1 << "error 151" << 1 << -1;
    QTest::newRow("file length, question cancelled") << int(IDC_FILE_LENGTH) << "0x8000" << "" << -2 << "" << 1 << -1;
    QTest::newRow("ROM start") << int(IDC_FILE_LENGTH) << "0x80000" << "" << 16 << "error 152" << 0 << -1;
    // The range decides the count, not the file: 0x8000 to 0x80FF is 0x100 writes although the
    // file has 16 bytes.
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
    // For -1 the path is answered but the file was never created, so opening it fails.
    dlg.m_strAnswer = fileSize == -2 ? QString() : Path("up.bin");
    Click(&dlg, mode);
    Type(&dlg, IDC_EDIT_START, start);
    if (mode != IDC_FILE_LENGTH)
        Type(&dlg, mode == IDC_END_ADDR ? IDC_EDIT_END : IDC_EDIT_LENGTH, endOrLength);
    Click(&dlg, IDC_UPLOAD);
    // Read right after the click, before any event can report the end, so even the empty upload
    // still counts as running.
    QCOMPARE(dlg.IsWorkerRunning(), bytesWritten >= 0);
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    m_pLog->Deliver();

    QCOMPARE(dlg.m_asked.size(), questions);
    // Only errors are compared, since an upload that runs posts other messages too.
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

void TestDriveTransferDlgs::uploadVerifyBoxRemembered()
{
    {
        CUploadDlg dlg;
        auto* pVerify = GetDlgItemAs<QCheckBox>(&dlg, IDC_VERIFY);
        QVERIFY(pVerify != nullptr);
        QVERIFY(!pVerify->isChecked());
        pVerify->click();
    }
    // Made after the first dialog is gone, so the tick must have come from the stored settings.
    CUploadDlg again;
    QVERIFY(GetDlgItemAs<QCheckBox>(&again, IDC_VERIFY)->isChecked());
    GetDlgItemAs<QCheckBox>(&again, IDC_VERIFY)->click();
    // Made while the second dialog still exists, which shows that a click stores the choice at
    // once and not when the dialog closes.
    CUploadDlg third;
    QVERIFY(!GetDlgItemAs<QCheckBox>(&third, IDC_VERIFY)->isChecked());
}

void TestDriveTransferDlgs::uploadVerify_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("loseWrite");
    QTest::addColumn<QString>("error");

    // The write is marked lost but no read follows, so nothing can notice it and no error is
    // expected.
    QTest::newRow("box clear: no read back") << false << true << "";
    QTest::newRow("written as asked") << true << false << "";
    QTest::newRow("a write lost") << true << true << "error 159";
}

void TestDriveTransferDlgs::uploadVerify()
{
    QFETCH(bool, verify);
    QFETCH(bool, loseWrite);
    QFETCH(QString, error);
    QVERIFY(WriteFileBytes(Path("up.bin"), QByteArray(0x40, char(0x5A))));
    // The drive keeps its old byte at 0x400021: it shows when the read back starts.
    if (loseWrite) {
        // Verifying sends the first read commands, after all the writes. Resetting the byte at
        // that moment looks like a write that never landed: offset 0x21 of the 0x40 bytes holds
        // 0x00 where the file has 0x5A.
        m_pRig->pTap->SetHook([this](const SSimCommand& c) {
            if (c.nCode == 1001)
                m_pRig->pAdapter->SetDriveBytes(0x400021, {0x00});
        });
    }
    CUploadDlg dlg;
    dlg.show();
    // A stale text that the run has to clear, so the empty tooltip expected on success is not just
    // the initial state.
    dlg.setToolTip(QStringLiteral("left from before"));
    if (verify)
        GetDlgItemAs<QCheckBox>(&dlg, IDC_VERIFY)->click();
    Type(&dlg, IDC_EDIT_START, "0x400000");
    dlg.m_strAnswer = Path("up.bin");
    Click(&dlg, IDC_UPLOAD);
    QVERIFY(dlg.IsWorkerRunning());
    QTRY_VERIFY(!dlg.IsWorkerRunning());
    m_pLog->Deliver();
    m_pRig->pTap->SetHook(nullptr);

    QCOMPARE(m_pLog->Names().filter("error"), error.isEmpty() ? QStringList() : QStringList{error});
    // Reads go out exactly when the box is ticked.
    QCOMPARE(CountCode(m_pRig->Commands(), 1001) > 0, verify);
    if (error.isEmpty()) {
        QCOMPARE(dlg.toolTip(), QString());
    } else {
        QVERIFY2(dlg.toolTip().contains("0x00400021: drive 0x00, file 0x5a"), qPrintable(dlg.toolTip()));
        QVERIFY2(dlg.toolTip().contains("1 byte differs"), qPrintable(dlg.toolTip()));
    }
    QVERIFY(GetDlgItem(&dlg, IDC_UPLOAD)->isEnabled());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDriveTransferDlgs)
#include "tst_DriveTransferDlgs.moc"
