/*
 * Drives the firmware dialog with simulated clicks and key presses and checks what comes out at
 * both ends: the messages that reach the main window's sink and the commands and transfers that
 * reach the simulated adapter. The file chooser and the yes/no question are replaced by recording
 * fakes where a test needs to steer them, since the real ones would block. Where a real modal loop
 * has to run, a timer started beforehand acts from inside it. A successful command closes the
 * link, so a test that needs an open link again depends on the fresh rig that is built before each
 * row.
 */
#include "FirmwareTestFixture.h"

#include "usb/UsbFirmwareDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

struct SChooserCall
{
    QString strCaption;
    QString strDir;
    QString strFilter;
};

// Stands in for the open-file dialog: records how it was asked and answers from a queue
// (an empty answer is the user cancelling).
class CFakeChooser
{
public:
    // The callback keeps this object's address, so the fake must not move and must still exist at
    // the last click that opens the chooser.
    explicit CFakeChooser(CUsbFirmwareDlg& dlg)
    {
        dlg.SetFileChooser([this](QWidget*, const SFileQuestion& question) {
            m_calls.push_back({question.strCaption, question.strFolder, question.strFilter});
            // An exhausted queue answers like a cancel, so a test may click once more without
            // queuing a path.
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    void Answer(const QString& strPath) { m_answers << strPath; }
    const std::vector<SChooserCall>& Calls() const { return m_calls; }

private:
    QStringList m_answers;
    std::vector<SChooserCall> m_calls;
};

struct SQuestion
{
    QString strCaption;
    QString strText;
};

// Stands in for the yes/no question: records it and gives the set answer.
class CFakeConfirmer
{
public:
    // Holds this object's address in the callback, as the chooser does. The answer is read when
    // the question is asked, so Answer may be called at any time before the click.
    explicit CFakeConfirmer(CUsbFirmwareDlg& dlg)
    {
        dlg.SetConfirmer([this](QWidget*, const QString& strCaption, const QString& strText) {
            m_questions.push_back({strCaption, strText});
            return m_bAnswer;
        });
    }
    void Answer(bool bYes) { m_bAnswer = bYes; }
    const std::vector<SQuestion>& Questions() const { return m_questions; }

private:
    // Yes unless a test says otherwise.
    bool m_bAnswer = true;
    std::vector<SQuestion> m_questions;
};

// The click is delivered before this returns, so callers can check results on the next line; if
// the handler opens a modal box, this returns only after the box has closed. A failed QVERIFY here
// leaves just this helper, not the calling test.
void Click(QPushButton* pButton)
{
    QVERIFY(pButton != nullptr);
    QTest::mouseClick(pButton, Qt::LeftButton);
}

} // namespace

class TestFirmwareDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout();
    void firmware_data();
    void firmware();
    void flashQuestionDefaultsToNo();
    void cancelledChoiceChangesNothing();
    void executeAndReset_data();
    void executeAndReset();
    void onlyCancelCloses();

private:
    std::unique_ptr<SFirmwareRig> m_pRig;
    std::shared_ptr<CMessageSink> m_pMainWnd;
};

// Qt Test calls this before every data row as well as every test function, so no row sees a closed
// link or commands left by another.
void TestFirmwareDlg::init()
{
    m_pRig = std::make_unique<SFirmwareRig>();
    m_pMainWnd = std::make_shared<CMessageSink>();
}

void TestFirmwareDlg::cleanup()
{
    m_pMainWnd.reset();
    m_pRig.reset();
}

void TestFirmwareDlg::layout()
{
    CUsbFirmwareDlg dlg;
    dlg.SetLink(m_pRig->pLink, m_pMainWnd);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Usb firmware"));
    auto* pFlash = dlg.FlashRadio();
    auto* pRam = dlg.RamRadio();
    QVERIFY(pFlash && pRam);
    QVERIFY(pFlash->isChecked());
    QVERIFY(!pRam->isChecked());
    // One click must move the choice, which shows that the two radio buttons exclude each other.
    pRam->click();
    QVERIFY(!pFlash->isChecked());
    // Four buttons, and no OK among them.
    const QList<QPushButton*> buttons{dlg.FirmwareButton(), dlg.ExecuteButton(), dlg.ResetButton(), dlg.CancelButton()};
    QVERIFY(!buttons.contains(nullptr));
    // Counts every push button in the dialog, so an extra one that has no accessor is noticed as
    // well.
    QCOMPARE(dlg.findChildren<QPushButton*>().size(), buttons.size());
    for (const QPushButton* pButton : buttons)
        QVERIFY(pButton->text() != QLatin1String("OK"));
    QVERIFY(dlg.FirmwarePath().isEmpty());
}

// Status 0 means no error is expected; 155 goes with a file that is too long and 151 with an empty
// one. The file is checked before the question, so refused files expect none. RAM loads never ask:
// the row at the whole limit sets the answer to No and must still succeed.
void TestFirmwareDlg::firmware_data()
{
    QTest::addColumn<bool>("bRam");
    QTest::addColumn<qint64>("nSize");
    QTest::addColumn<bool>("bYes");      // the answer to the question before a flash
    QTest::addColumn<uint>("nStatus");
    QTest::addColumn<int>("nQuestions");
    QTest::newRow("flash, short file, Yes") << false << qint64(100) << true << 0u << 1;
    QTest::newRow("flash, short file, No") << false << qint64(100) << false << 0u << 1;
    QTest::newRow("flash, too long") << false << qint64(32769) << true << 155u << 0;
    QTest::newRow("flash, empty file") << false << qint64(0) << true << 151u << 0;
    QTest::newRow("ram, whole limit") << true << qint64(8192) << false << 0u << 0;
    QTest::newRow("ram, too long") << true << qint64(8193) << true << 155u << 0;
    QTest::newRow("ram, empty file") << true << qint64(0) << true << 151u << 0;
}

void TestFirmwareDlg::firmware()
{
    QFETCH(bool, bRam);
    QFETCH(qint64, nSize);
    QFETCH(bool, bYes);
    QFETCH(uint, nStatus);
    QFETCH(int, nQuestions);

    CUsbFirmwareDlg dlg;
    dlg.SetLink(m_pRig->pLink, m_pMainWnd);
    CFakeChooser chooser(dlg);
    CFakeConfirmer confirmer(dlg);
    confirmer.Answer(bYes);
    // The dialog must be on screen for the later isVisible checks on it and its reason line to
    // mean anything.
    dlg.show();
    if (bRam)
        dlg.RamRadio()->click();
    const QString strPath = m_pRig->WriteFile("fw.bin", nSize);
    chooser.Answer(strPath);

    Click(dlg.FirmwareButton());

    QCOMPARE(chooser.Calls().size(), std::size_t(1));
    QCOMPARE(chooser.Calls()[0].strCaption, QStringLiteral("Open file"));
    QCOMPARE(chooser.Calls()[0].strFilter, QStringLiteral("Binary files (*.bin)"));
    // No file has been chosen in this dialog yet, so it suggests no folder.
    QVERIFY(chooser.Calls()[0].strDir.isEmpty());
    QCOMPARE(dlg.FirmwarePath(), strPath);
    QVERIFY(dlg.isVisible());
    QCOMPARE(int(confirmer.Questions().size()), nQuestions);
    if (nQuestions > 0) {
        QCOMPARE(confirmer.Questions()[0].strCaption, QStringLiteral("Usb firmware"));
        QCOMPARE(confirmer.Questions()[0].strText,
                 QStringLiteral("Replace the adapter's firmware with %1 (%2 bytes)?")
                     .arg(QDir::toNativeSeparators(strPath), QString::number(nSize)));
    }

    const CSimAdapter& adapter = *m_pRig->pAdapter;
    // A refused file and a No end alike: nothing is sent and the link stays open. They differ in
    // the message, an error for the refusal and none for the No.
    if (nStatus != 0 || (nQuestions > 0 && !bYes)) {
        QCOMPARE(m_pMainWnd->Take(), nStatus != 0 ? Error(nStatus) : MessageList());
        // A refusal says in the dialog why, naming the file; a No says nothing.
        QCOMPARE(dlg.ReasonLine()->isVisible(), nStatus != 0);
        if (nStatus != 0)
            QVERIFY2(dlg.ReasonLine()->text().contains(strPath), qPrintable(dlg.ReasonLine()->text()));
        QVERIFY(adapter.OutTransferSizes().empty());
        QVERIFY(m_pRig->pController->IsOpen());
        return;
    }
    // Success is reported as a disconnect, and the link is closed afterwards.
    QCOMPARE(m_pMainWnd->Take(), Disconnected());
    QVERIFY(!m_pRig->pController->IsOpen());
    const QByteArray file = Pattern(nSize);
    if (bRam) {
        QCOMPARE(adapter.Commands().size(), std::size_t(1));
        QCOMPARE(adapter.Commands()[0].nCode, 2u);
        QCOMPARE(adapter.Commands()[0].nParam[0], quint32(nSize));
        // The 24-byte command block comes first, then the 8192 bytes in two transfers of 4096.
        QCOMPARE(adapter.OutTransferSizes(), (std::vector<std::uint32_t>{24, 4096, 4096}));
        const auto ram = adapter.RamLoad();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(ram.data()), ram.size()), file);
    } else {
        // Flashing takes 17 commands even for this 100-byte file, because the whole flash is
        // written: the file's bytes, then 32,668 bytes of 0xFF.
        QCOMPARE(adapter.Commands().size(), std::size_t(17));
        const auto flash = adapter.Flash();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(flash.data()), flash.size()),
                 file + QByteArray(32768 - nSize, '\xFF'));
    }

    // The next choice starts in the folder of this file.
    Click(dlg.FirmwareButton());
    // The answer queue is empty by now, so this second choice is a cancel and only the folder it
    // was asked with matters.
    QCOMPARE(chooser.Calls().size(), std::size_t(2));
    QCOMPARE(chooser.Calls()[1].strDir, QFileInfo(strPath).absolutePath());
}

// The question the user sees: it names the file and its size, and Enter answers No.
void TestFirmwareDlg::flashQuestionDefaultsToNo()
{
    CUsbFirmwareDlg dlg;
    dlg.SetLink(m_pRig->pLink, m_pMainWnd);
    // Only the chooser is faked; without a fake confirmer the dialog shows its real message box.
    CFakeChooser chooser(dlg);
    dlg.show();
    const QString strPath = m_pRig->WriteFile("new fw.bin", 100);

    QStringList texts;
    bool bNoIsDefault = false;
    // The click on the firmware button does not return while the message box is open, so the box
    // has to be answered from a timer that runs in its event loop.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks outside a visible message box do nothing, and neither do ticks after both
        // questions have been recorded.
        if (pBox == nullptr || !pBox->isVisible() || texts.size() == 2)
            return;
        texts << pBox->text();
        if (texts.size() == 1) {
            bNoIsDefault = pBox->defaultButton() == pBox->button(QMessageBox::No);
            // Sent once this handler has returned, so the box does not close underneath it. With
            // the box as context, the call is dropped if the box is destroyed first.
            QTimer::singleShot(0, pBox, [pBox] { QTest::keyClick(pBox, Qt::Key_Return); });
        } else {
            QAbstractButton* pYes = pBox->button(QMessageBox::Yes);
            QTimer::singleShot(0, pYes, [pYes] { pYes->click(); });
        }
    });
    driver.start();

    chooser.Answer(strPath);
    Click(dlg.FirmwareButton());
    QCOMPARE(texts.size(), 1);
    QVERIFY(bNoIsDefault);
    QVERIFY2(texts[0].contains(QDir::toNativeSeparators(strPath)) && texts[0].contains("(100 bytes)"),
             qPrintable(texts[0]));
    // Enter counted as No: nothing was sent or reported, and the link is still open for the second
    // try.
    QVERIFY(m_pRig->pAdapter->OutTransferSizes().empty());
    QCOMPARE(m_pMainWnd->Take(), MessageList());
    QVERIFY(m_pRig->pController->IsOpen());

    chooser.Answer(strPath);
    Click(dlg.FirmwareButton());
    // The second box was answered with Yes, so this time the flash goes through.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(m_pMainWnd->Take(), Disconnected());
    QCOMPARE(m_pRig->pAdapter->Commands().size(), std::size_t(17));
}

void TestFirmwareDlg::cancelledChoiceChangesNothing()
{
    CUsbFirmwareDlg dlg;
    dlg.SetLink(m_pRig->pLink, m_pMainWnd);
    CFakeChooser chooser(dlg);
    dlg.show();
    // At 40000 bytes the file is over the flash limit of 32768. The refusal leaves a remembered
    // path while the link stays open, which gives the cancel below something it could wrongly
    // change.
    const QString strTooLong = m_pRig->WriteFile("big.bin", 40000);
    chooser.Answer(strTooLong);
    Click(dlg.FirmwareButton());
    QCOMPARE(m_pMainWnd->Take(), Error(155));

    chooser.Answer(QString());
    Click(dlg.FirmwareButton());
    QCOMPARE(chooser.Calls().size(), std::size_t(2));
    // The path of the refused file stays; a cancel does not clear it.
    QCOMPARE(dlg.FirmwarePath(), strTooLong);
    // The error of the first choice was taken above, so an empty list shows that the cancel itself
    // reported nothing.
    QCOMPARE(m_pMainWnd->Take(), MessageList());
    QVERIFY(m_pRig->pAdapter->OutTransferSizes().empty());
    QVERIFY(m_pRig->pController->IsOpen());
    QVERIFY(dlg.isVisible());
}

void TestFirmwareDlg::executeAndReset_data()
{
    QTest::addColumn<bool>("bExecuteFirst");
    QTest::newRow("execute, then reset") << true;
    QTest::newRow("reset, then execute") << false;
}

// Both orders are run, so each button is tried once on an open link and once on a closed one.
void TestFirmwareDlg::executeAndReset()
{
    QFETCH(bool, bExecuteFirst);

    CUsbFirmwareDlg dlg;
    dlg.SetLink(m_pRig->pLink, m_pMainWnd);
    dlg.show();
    Click(bExecuteFirst ? dlg.ExecuteButton() : dlg.ResetButton());
    QCOMPARE(m_pMainWnd->Take(), Disconnected());
    const auto commands = m_pRig->pAdapter->Commands();
    QCOMPARE(commands.size(), std::size_t(1));
    // Execute is code 1 with the address 0x40001C00 as its first parameter; reset is code 0 with a
    // zero parameter.
    QCOMPARE(commands[0].nCode, bExecuteFirst ? 1u : 0u);
    QCOMPARE(commands[0].nParam[0], bExecuteFirst ? 0x40001C00u : 0u);

    // The link closed with the first button: the second reaches nothing.
    Click(bExecuteFirst ? dlg.ResetButton() : dlg.ExecuteButton());
    // The second click is answered with a failure message, the command count stays at one and the
    // dialog remains open.
    QCOMPARE(m_pMainWnd->Take(), UsbFailure());
    QCOMPARE(m_pRig->pAdapter->Commands().size(), std::size_t(1));
    QVERIFY(dlg.isVisible());
}

void TestFirmwareDlg::onlyCancelCloses()
{
    CUsbFirmwareDlg dlg;
    dlg.SetLink(m_pRig->pLink, m_pMainWnd);
    CFakeChooser chooser(dlg);
    bool bEnterIgnored = false;
    // exec() below blocks until the dialog closes, so the keys and the final click must come from
    // this timer.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Keys are sent only once the dialog is the active window and a control has focus; earlier
        // ticks just wait for the next one.
        if (QApplication::activeWindow() != &dlg || dlg.focusWidget() == nullptr)
            return;
        // Stopped first, so that the sequence runs once even if events are processed during it.
        driver.stop();
        // Both Enter keys are tried on every control, since a default button could react to either
        // whichever control has the focus.
        for (QWidget* pControl : std::initializer_list<QWidget*>{dlg.FlashRadio(), dlg.RamRadio(), dlg.FirmwareButton(),
                                                                  dlg.ExecuteButton(), dlg.ResetButton(), dlg.CancelButton()}) {
            pControl->setFocus();
            QTest::keyClick(pControl, Qt::Key_Return);
            QTest::keyClick(pControl, Qt::Key_Enter, Qt::KeypadModifier);
        }
        // Stored rather than checked here, because a failed QVERIFY would leave only this lambda,
        // and the dialog would never be cancelled.
        bEnterIgnored = dlg.isVisible();
        Click(dlg.CancelButton());
    });
    driver.start();

    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(bEnterIgnored);
    // Enter on the firmware button must not press it either: the chooser was never asked, and the
    // checks below show that no command went out.
    QVERIFY(chooser.Calls().empty());
    QVERIFY(m_pRig->pAdapter->OutTransferSizes().empty());
    QCOMPARE(m_pMainWnd->Take(), MessageList());
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestFirmwareDlg)
#include "tst_FirmwareDlg.moc"
