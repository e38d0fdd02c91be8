/*
 * Runs the write bar on a simulated adapter and checks both ends of a write: the messages posted
 * to the log and the commands the adapter received. init builds the chain from bus and adapter
 * through an open controller and the shared link to the bar. The tests fill the boxes, trigger the
 * write by click, Return or direct call, and call Deliver before reading the log's names. cleanup
 * takes the bar down before the log and closes whatever controller the link still holds.
 */
#include "drive/DriveWriteDlgBar.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"
#include "platform/NumberParse.h"
#include "TransferTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// A bar on a simulated adapter whose posts go to a recording main window.
class TestDriveWriteDlgBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void write_data();
    void write();
    void unpluggedAdapterReports150();
    void noControllerReports150();
    void greyAndDeafWhileNotRouted();
    void returnWrites_data();
    void returnWrites();

private:
    // Sets the boxes without sending anything; the write starts with Click, a Return key or
    // OnBnClickedWrite.
    void Type(const QString& strAddress, const QString& strData, bool b16Bits);
    void Click() { QTest::mouseClick(m_pBar->WriteButton(), Qt::LeftButton); }

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    SharedControllerPtr m_pLink;
    std::unique_ptr<CMessageLog> m_pLog;
    std::unique_ptr<CDriveWriteDlgBar> m_pBar;
};

void TestDriveWriteDlgBar::init()
{
    m_pBus = std::make_shared<CSimBus>();
    m_pAdapter = m_pBus->AddAdapter();
    auto pController = std::make_shared<CUsbController>(m_pBus);
    // The controller is opened before it goes into the link, so the bar finds it ready.
    pController->Open();
    m_pLink = std::make_shared<CSharedController>();
    m_pLink->Exchange(pController);
    // Drops whatever opening the controller logged, so the tests can compare exact command counts.
    m_pAdapter->ClearLog();

    m_pLog = std::make_unique<CMessageLog>();
    m_pBar = std::make_unique<CDriveWriteDlgBar>();
    // The bar gets the shared holder, not the controller itself. Tests can therefore empty the
    // holder later and the bar will meet the change.
    m_pBar->SetLink(CDriveLink(m_pLink, m_pLog->Relay()));
    m_pBar->show();
}

void TestDriveWriteDlgBar::cleanup()
{
    // The bar's link was built on the log's relay, so the bar goes first.
    m_pBar.reset();
    m_pLog.reset();
    // Exchange hands back the previous controller. It is null after noControllerReports150, which
    // has already emptied the link.
    if (UsbControllerPtr p = m_pLink->Exchange(nullptr))
        p->Close();
}

void TestDriveWriteDlgBar::Type(const QString& strAddress, const QString& strData, bool b16Bits)
{
    m_pBar->AddressEdit()->setText(strAddress);
    m_pBar->DataEdit()->setText(strData);
    m_pBar->SixteenBitsCheck()->setChecked(b16Bits);
}

// Accepted rows give the value and width of the command sent; refused rows tell 157, a bad
// address, from 158, bad data.
void TestDriveWriteDlgBar::write_data()
{
    QTest::addColumn<QString>("strAddress");
    QTest::addColumn<QString>("strData");
    QTest::addColumn<bool>("b16Bits");
    QTest::addColumn<QString>("strPosted");  // what the main window receives
    QTest::addColumn<uint>("nValue");        // of the one write command; unused on errors
    QTest::addColumn<uint>("nWidth");

    QTest::newRow("8 bits") << "0x8000" << "0xFF" << false << "update" << 0xFFu << 1u;
    // The typed bytes change places in the command: 0x1234 goes out as 0x3412. The next row's 0x12
    // counts as 0x0012 and so becomes 0x1200.
    QTest::newRow("16 bits exchanges the bytes") << "0x8000" << "0x1234" << true << "update" << 0x3412u << 2u;
    QTest::newRow("16 bits, small value") << "0x8000" << "0x12" << true << "update" << 0x1200u << 2u;
    QTest::newRow("decimal data") << "0x8000" << "12" << false << "update" << 0x0Cu << 1u;
    QTest::newRow("last external address, 8 bits") << "0x43FFFF" << "0xAB" << false << "update" << 0xABu << 1u;
    // Two bytes from 0xFFFE end at 0xFFFF, the last address allowed; starting at 0xFFFF, as a
    // later row does, is refused.
    QTest::newRow("16 bits ending on the window's end") << "0xFFFE" << "0xABCD" << true << "update" << 0xCDABu << 2u;
    QTest::newRow("decimal address") << "32769" << "0x7F" << false << "update" << 0x7Fu << 1u;
    QTest::newRow("ROM window") << "0x80000" << "1" << false << "error 157" << 0u << 0u;
    QTest::newRow("below internal RAM") << "0x7FFF" << "1" << false << "error 157" << 0u << 0u;
    QTest::newRow("past external RAM") << "0x440000" << "1" << false << "error 157" << 0u << 0u;
    // A 16-bit write's second byte must stay in the window; the address is checked first.
    QTest::newRow("16 bits at internal RAM's end") << "0xFFFF" << "0x1234" << true << "error 157" << 0u << 0u;
    // Both boxes are wrong here, since 0x12345 exceeds 16 bits too; 157 shows that the address is
    // judged first.
    QTest::newRow("16 bits at external RAM's end") << "0x43FFFF" << "0x12345" << true << "error 157" << 0u << 0u;
    // Without the 0x prefix the text is read as decimal, where FF is no number.
    QTest::newRow("hex without prefix") << "0x8000" << "FF" << false << "error 158" << 0u << 0u;
    QTest::newRow("empty data") << "0x8000" << "" << false << "error 158" << 0u << 0u;
    // Wider than the chosen width: refused, never cut to its low bits.
    QTest::newRow("8 bits too wide") << "0x8000" << "0x1234" << false << "error 158" << 0u << 0u;
    // One above 255, the largest 8-bit value. Cut to its low byte it would have written 0.
    QTest::newRow("8 bits, decimal 256") << "0x8000" << "256" << false << "error 158" << 0u << 0u;
    QTest::newRow("16 bits too wide") << "0x8000" << "0x12345" << true << "error 158" << 0u << 0u;
    // This is 2 to the power 32, one more than a 32-bit number holds. It must be refused, not
    // wrapped to 0.
    QTest::newRow("too large for 32 bits") << "0x8000" << "0x100000000" << true << "error 158" << 0u << 0u;
    QTest::newRow("address checked first") << "" << "" << false << "error 157" << 0u << 0u;
    // The trailing blank is not trimmed, so the address fails to parse.
    QTest::newRow("blank in address") << "0x8000 " << "1" << false << "error 157" << 0u << 0u;
}

void TestDriveWriteDlgBar::write()
{
    QFETCH(QString, strAddress);
    QFETCH(QString, strData);
    QFETCH(bool, b16Bits);
    QFETCH(QString, strPosted);
    QFETCH(uint, nValue);
    QFETCH(uint, nWidth);

    Type(strAddress, strData, b16Bits);
    Click();
    m_pLog->Deliver();
    // Exactly one message per click: either the update or the one error.
    QCOMPARE(m_pLog->Names(), QStringList{strPosted});

    const std::vector<SSimCommand> commands = m_pAdapter->Commands();
    if (strPosted != QLatin1String("update")) {
        QVERIFY(commands.empty());  // a failed check sends nothing at all
    } else {
        // One write command, no access preamble before it.
        QCOMPARE(commands.size(), std::size_t(1));
        std::uint32_t nAddress = 0;
        // Parsing the typed text lets decimal rows share the comparison: "32769" has to arrive as
        // 0x8001.
        QVERIFY(ParseNumber(strAddress, nAddress));
        QCOMPARE(commands[0].nCode, 1000u);
        QCOMPARE(commands[0].nParam[0], nAddress);
        QCOMPARE(commands[0].nParam[1], nValue);
        QCOMPARE(commands[0].nParam[2], nWidth);
    }
    // The boxes keep what was typed.
    QCOMPARE(m_pBar->AddressEdit()->text(), strAddress);
    QCOMPARE(m_pBar->DataEdit()->text(), strData);
}

void TestDriveWriteDlgBar::unpluggedAdapterReports150()
{
    // Taken before the failure, so the controller can still be examined whatever the link holds
    // afterwards.
    const UsbControllerPtr pController = m_pLink->Get();
    m_pBus->UnplugAdapter();
    Type(QStringLiteral("0x8000"), QStringLiteral("1"), false);
    Click();
    m_pLog->Deliver();
    // The order counts: the write's error is posted first, then the news that the adapter is gone.
    QCOMPARE(m_pLog->Names(), (QStringList{QStringLiteral("error 150"), QStringLiteral("disconnected")}));
    QVERIFY(!pController->IsOpen());
}

// With an empty link the bar must report the same two messages as for an unplugged adapter.
void TestDriveWriteDlgBar::noControllerReports150()
{
    m_pLink->Exchange(nullptr);
    Type(QStringLiteral("0x8000"), QStringLiteral("1"), false);
    Click();
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), (QStringList{QStringLiteral("error 150"), QStringLiteral("disconnected")}));
}

void TestDriveWriteDlgBar::greyAndDeafWhileNotRouted()
{
    Type(QStringLiteral("0x8000"), QStringLiteral("1"), false);
    m_pBar->SetRouted(false);
    QVERIFY(!m_pBar->WriteButton()->isEnabled());
    // A disabled button swallows mouse clicks, so the handler is called directly to show that it
    // checks the routing itself.
    m_pBar->OnBnClickedWrite();
    m_pLog->Deliver();
    QVERIFY(m_pLog->Names().isEmpty());
    QVERIFY(m_pAdapter->Commands().empty());

    // Routing back on is enough: the typed values are still there and the next click writes them.
    m_pBar->SetRouted(true);
    Click();
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), QStringList{QStringLiteral("update")});
}

// Return in either box writes as the button does: the same checks, the same routing, and a
// successful write tells so (the frame clears an earlier error with it).
void TestDriveWriteDlgBar::returnWrites_data()
{
    QTest::addColumn<bool>("bInData");  // Return in the value box, else in the address box
    QTest::addColumn<QString>("strAddress");
    QTest::addColumn<bool>("bRouted");
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<int>("nCommands");

    QTest::newRow("in the address box") << false << "0x8000" << true << QStringList{"update"} << 1;
    QTest::newRow("in the value box") << true << "0x8000" << true << QStringList{"update"} << 1;
    // The address is refused although Return was pressed in the value box, so both boxes are
    // checked wherever the key lands.
    QTest::newRow("refused address") << true << "0x80000" << true << QStringList{"error 157"} << 0;
    // Unrouted, Return is ignored without even an error message.
    QTest::newRow("while a script runs") << true << "0x8000" << false << QStringList{} << 0;
}

void TestDriveWriteDlgBar::returnWrites()
{
    QFETCH(bool, bInData);
    QFETCH(QString, strAddress);
    QFETCH(bool, bRouted);
    QFETCH(QStringList, posted);
    QFETCH(int, nCommands);

    // The spy must exist before the key press, or it would miss the signal.
    QSignalSpy written(m_pBar.get(), &CDriveWriteDlgBar::Written);
    Type(strAddress, QStringLiteral("0x5A"), false);
    m_pBar->SetRouted(bRouted);
    QLineEdit* pBox = bInData ? m_pBar->DataEdit() : m_pBar->AddressEdit();
    pBox->setFocus();
    QTest::keyClick(pBox, Qt::Key_Return);
    m_pLog->Deliver();
    QCOMPARE(m_pLog->Names(), posted);
    QCOMPARE(int(m_pAdapter->Commands().size()), nCommands);
    // Written is emitted once for a successful write and not at all for a refused or ignored one.
    QCOMPARE(written.size(), posted == QStringList{"update"} ? 1 : 0);
    if (nCommands == 1)
        QCOMPARE(m_pAdapter->DriveByte(0x8000), std::uint8_t(0x5A));
}

// QTEST_MAIN supplies the application object that the bar's widgets need before they can be
// created.
QTEST_MAIN(TestDriveWriteDlgBar)
#include "tst_DriveWriteDlgBar.moc"
