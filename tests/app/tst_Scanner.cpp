// The Scanner pane on the simulated drive: a first scan by value over the active window's
// region, a next scan against it, the candidates' values following the views, a double-click
// going there, Undo and New scan; a bad value said in the pane; no pass beside a script.

#include "MainFrameFixture.h"

#include "app/ScannerPane.h"
#include "drive/ChangeScanner.h"
#include "views/ScanResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeView>

namespace {

constexpr std::uint32_t kCounter = 0x8100;
constexpr std::uint32_t kTwin = 0x9000;   // the same value, but it stays
constexpr std::uint32_t kOther = 0xA000;  // another value

void SetU16(CSimAdapter& adapter, std::uint32_t nAddress, std::uint16_t nValue)
{
    adapter.SetDriveBytes(nAddress, {std::uint8_t(nValue >> 8), std::uint8_t(nValue)});
}

} // namespace

class TestScanner : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void firstAndNextScan();
    void badValueAndScriptLock();

private:
    // Internal RAM cleared, three u16 values planted; its window active, the pane shown.
    CHexViewBase* StartPlanted()
    {
        m_pAdapter->SetDriveBytes(0x8000, std::vector<std::uint8_t>(0x8000, 0x00));
        SetU16(*m_pAdapter, kCounter, 10);
        SetU16(*m_pAdapter, kTwin, 10);
        SetU16(*m_pAdapter, kOther, 20);
        Start(true);
        CHexViewBase* pRam = nullptr;
        for (QMdiSubWindow* pWindow : Frame()->MdiArea()->subWindowList()) {
            auto* pChild = static_cast<CChildFrame*>(pWindow);
            if (pChild->TemplateId() == 133) {
                Frame()->MdiArea()->setActiveSubWindow(pChild);
                pRam = pChild->View();
            }
        }
        Trigger(Frame(), ID_VIEW_SCANNER);
        // Its controls are built as it first shows and laid out when the events that follow run.
        QTest::qWait(0);
        for (int i = 0; i < 50 && Dock()->FirstButton()->width() <= 1; ++i)
            QTest::qWait(10);
        return pRam;
    }
    CScannerPane* Dock() const { return Frame()->ScannerPane(); }
    QStringList Rows() const
    {
        QStringList rows;
        const CScanResults* pResults = Frame()->ScanResults();
        for (int i = 0; i < pResults->Count(); ++i) {
            rows << pResults->CellText(i, CScanResults::ColAddress) + ' ' + pResults->CellText(i, CScanResults::ColPrevious)
                        + ' ' + pResults->CellText(i, CScanResults::ColCurrent);
        }
        return rows;
    }
    void Click(QPushButton* pButton)
    {
        QVERIFY(pButton->isEnabled());
        QTest::mouseClick(pButton, Qt::LeftButton);
        QVERIFY2(Frame()->IsScanRunning(), qPrintable(Dock()->Status()));
        QTRY_VERIFY(!Frame()->IsScanRunning());
    }
};

void TestScanner::firstAndNextScan()
{
    CHexViewBase* pView = StartPlanted();
    QVERIFY(Dock()->isVisible());
    QVERIFY(Frame()->Actions(ID_VIEW_SCANNER).front()->isChecked());
    Dock()->TypeCombo()->setCurrentText("u16");
    Dock()->AlignedCheck()->setChecked(true);
    Dock()->FirstCombo()->setCurrentIndex(int(CScannerPane::EFirst::Equal));
    Dock()->FirstValueEdit()->setText("10");
    QVERIFY(!Dock()->NextButton()->isEnabled());

    Click(Dock()->FirstButton());
    QCOMPARE(Rows(), (QStringList{"0x00008100 \u2014 10", "0x00009000 \u2014 10"}));
    QCOMPARE(Dock()->Status(), QStringLiteral("Pass 1: 2 candidates"));
    QCOMPARE(Frame()->Scanner()->Setup().nStart, 0x8000u);
    QCOMPARE(Frame()->Scanner()->Setup().nEnd, 0xFFFFu);
    // A scan's range and type stay until New scan.
    QVERIFY(!Dock()->TypeCombo()->isEnabled());
    QVERIFY(!Dock()->FirstButton()->isEnabled());

    SetU16(*m_pAdapter, kCounter, 11);
    Dock()->NextCombo()->setCurrentIndex(int(CScannerPane::ENext::IncreasedBy));
    Dock()->NextValueEdit()->setText("1");
    Click(Dock()->NextButton());
    QCOMPARE(Rows(), QStringList{"0x00008100 10 11"});
    QCOMPARE(Dock()->Status(), QStringLiteral("Pass 2: 1 candidate"));

    // A double-click puts the active window's caret there.
    QTreeView* pList = Dock()->List();
    const QRect rect = pList->visualRect(Frame()->ScanResults()->index(0, 0));
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(pView->CaretAddress(), kCounter);

    // The current value follows the view's repaints, without a pass.
    SetU16(*m_pAdapter, kCounter, 0x1234);
    Trigger(Frame(), ID_VIEW_REFRESH);
    QTRY_COMPARE(Frame()->ScanResults()->CellText(0, CScanResults::ColCurrent), QStringLiteral("4660"));
    QCOMPARE(Frame()->Scanner()->PassCount(), 2);

    QVERIFY(Dock()->UndoButton()->isEnabled());
    QTest::mouseClick(Dock()->UndoButton(), Qt::LeftButton);
    QCOMPARE(Rows(), (QStringList{"0x00008100 \u2014 10", "0x00009000 \u2014 10"}));
    QCOMPARE(Dock()->Status(), QStringLiteral("Pass 1: 2 candidates"));
    QVERIFY(!Dock()->UndoButton()->isEnabled());

    QTest::mouseClick(Dock()->NewButton(), Qt::LeftButton);
    QVERIFY(Rows().isEmpty());
    QVERIFY(Dock()->FirstButton()->isEnabled());
    QVERIFY(!Dock()->NextButton()->isEnabled());
}

void TestScanner::badValueAndScriptLock()
{
    StartPlanted();
    Dock()->TypeCombo()->setCurrentText("u8");
    Dock()->FirstCombo()->setCurrentIndex(int(CScannerPane::EFirst::Equal));
    Dock()->FirstValueEdit()->setText("300");
    QTest::mouseClick(Dock()->FirstButton(), Qt::LeftButton);
    QVERIFY(!Frame()->IsScanRunning());
    QCOMPARE(Dock()->Status(), QStringLiteral("'=300': 300 does not fit u8 (0 to 255)"));

    // Typed addresses go through the range checks.
    Dock()->FirstCombo()->setCurrentIndex(int(CScannerPane::EFirst::Unknown));
    Dock()->RangeCombo()->setCurrentIndex(int(CScannerPane::ERange::Addresses));
    Dock()->StartEdit()->setText("0x7000");
    Dock()->EndEdit()->setText("+16");
    QTest::mouseClick(Dock()->FirstButton(), Qt::LeftButton);
    QVERIFY(!Frame()->IsScanRunning());
    QVERIFY2(Dock()->Status().startsWith("Start must lie in 0x8000"), qPrintable(Dock()->Status()));

    // A script holds the adapter: no pass starts beside it.
    std::atomic<bool> bRelease{false};
    Frame()->SetScriptFileChooser([](QWidget*, const SFileQuestion&) { return QStringLiteral("/tmp/s.txt"); });
    Frame()->SetScriptThreadProc([&](SScriptJob job) {
        while (!bRelease.load())
            std::this_thread::yield();
        job.pSink->Finished(EWorker::Script);
        return 0u;
    });
    Dock()->StartEdit()->setText("0x8000");
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(Frame()->IsScriptRunning());
    QVERIFY(!Dock()->FirstButton()->isEnabled());
    QVERIFY(!Dock()->RangeCombo()->isEnabled());
    bRelease = true;
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    Click(Dock()->FirstButton());
    QCOMPARE(Dock()->Status(), QStringLiteral("Pass 1: 16 candidates"));
}

QTEST_MAIN(TestScanner)
#include "tst_Scanner.moc"
