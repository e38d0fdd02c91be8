// The find bar and the Results pane on the simulated drive: searches from the caret with
// their wrap, "not found" and a pattern's fault, Find all and going to a row, Esc, and no
// search beside a script.

#include "MainFrameFixture.h"

#include "app/FindBar.h"
#include "app/ResultsDock.h"
#include "drive/ActivityLog.h"
#include "drive/LabelSet.h"
#include "views/FindResults.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QTreeView>

namespace {

// A pattern nowhere else in the cleared internal RAM, planted twice.
const std::vector<std::uint8_t> kPattern = {0xC0, 0xFF, 0xEE, 0x42, 0x99};
constexpr std::uint32_t kFirst = 0x8100;
constexpr std::uint32_t kSecond = 0x9000;
constexpr std::uint32_t kInRom = 0x80010;

} // namespace

class TestFindBar : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void stepsFromCaret_data();
    void stepsFromCaret();
    void notFoundAndFaults_data();
    void notFoundAndFaults();
    void findAllFillsResults_data();
    void findAllFillsResults();
    void escClosesAndScriptLocks();

private:
    // Internal RAM cleared and the pattern planted; its window active, the bar open.
    CHexViewBase* StartPlanted()
    {
        m_pAdapter->SetDriveBytes(0x8000, std::vector<std::uint8_t>(0x8000, 0x00));
        m_pAdapter->SetDriveBytes(kFirst, kPattern);
        m_pAdapter->SetDriveBytes(kSecond, kPattern);
        // A near miss just before the second: only a whole match counts.
        m_pAdapter->SetDriveBytes(kSecond - 4, {0xC0, 0xFF, 0xEE, 0x42});
        Start(true);
        CHexViewBase* pRam = nullptr;
        for (QMdiSubWindow* pWindow : Frame()->MdiArea()->subWindowList()) {
            auto* pChild = static_cast<CChildFrame*>(pWindow);
            if (pChild->TemplateId() == 133) {
                Frame()->MdiArea()->setActiveSubWindow(pChild);
                pRam = pChild->View();
            }
        }
        Trigger(Frame(), ID_EDIT_FIND);
        return pRam;
    }
    void Type(const QString& strText, int nKind = 0)
    {
        Frame()->FindBar()->KindBox()->setCurrentIndex(nKind);
        Frame()->FindBar()->Field()->setText(strText);
    }
    void WaitForSearch() { QTRY_VERIFY(!Frame()->IsFindRunning()); }
};

void TestFindBar::stepsFromCaret_data()
{
    QTest::addColumn<quint32>("caret");
    QTest::addColumn<QString>("keys");  // N: Return in the field, F: F3, B: Shift+F3
    QTest::addColumn<quint32>("found");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("next from the start") << quint32(0x8000) << "N" << quint32(kFirst) << false;
    QTest::newRow("repeating moves on") << quint32(0x8000) << "NF" << quint32(kSecond) << false;
    QTest::newRow("next wraps at the end") << quint32(0x9500) << "F" << quint32(kFirst) << true;
    QTest::newRow("third next wraps") << quint32(0x8000) << "NFF" << quint32(kFirst) << true;
    QTest::newRow("previous before the caret") << quint32(0x9500) << "B" << quint32(kSecond) << false;
    QTest::newRow("previous skips the match at the caret") << quint32(kSecond) << "B" << quint32(kFirst) << false;
    QTest::newRow("previous wraps at the start") << quint32(0x8050) << "B" << quint32(kSecond) << true;
}

void TestFindBar::stepsFromCaret()
{
    QFETCH(quint32, caret);
    QFETCH(QString, keys);
    QFETCH(quint32, found);
    QFETCH(bool, wrapped);
    CHexViewBase* pView = StartPlanted();
    QVERIFY(pView != nullptr);
    QVERIFY(Frame()->FindBar()->isVisible());
    QVERIFY(pView->SelectRange(caret, caret));
    Type(QStringLiteral("C0 FF ?? 42 9?"));
    for (const QChar key : keys) {
        if (key == QLatin1Char('N'))
            QTest::keyClick(Frame()->FindBar()->Field(), Qt::Key_Return);
        else
            Trigger(Frame(), key == QLatin1Char('F') ? ID_EDIT_FIND_NEXT : ID_EDIT_FIND_PREVIOUS);
        WaitForSearch();
    }
    QCOMPARE(pView->CaretAddress(), found);
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    QVERIFY(pView->SelectedRange(nFirst, nLast));
    QCOMPARE(nFirst, found);
    QCOMPARE(nLast, found + 4);
    QCOMPARE(Frame()->FindBar()->Message().contains(QLatin1String("wrapped")), wrapped);
}

void TestFindBar::notFoundAndFaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bar");  // the bar's message in full, or the part a fault names
    QTest::addColumn<bool>("searched");
    QTest::newRow("bytes not there") << 0 << "DE AD BE EF" << "not found" << true;
    QTest::newRow("text not there") << 1 << "palomir" << "not found" << true;
    QTest::newRow("bad hex byte") << 0 << "C0 G4" << "G4" << false;
    QTest::newRow("value too big") << 2 << "300" << "300" << false;
}

void TestFindBar::notFoundAndFaults()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, bar);
    QFETCH(bool, searched);
    CHexViewBase* pView = StartPlanted();
    QVERIFY(pView->SelectRange(0x8000, 0x8000));
    Type(text, kind);  // a value's type is u8 at first
    const int nLogBefore = Frame()->ActivityLog()->Count();
    QTest::mouseClick(Frame()->FindBar()->NextButton(), Qt::LeftButton);
    WaitForSearch();
    // Nothing moved; no dialog came up.
    QCOMPARE(pView->CaretAddress(), 0x8000u);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY(Frame()->ActivityLog()->Count() > nLogBefore);
    const QString strLogged = Frame()->ActivityLog()->Text(Frame()->ActivityLog()->Count() - 1);
    if (searched) {
        QCOMPARE(Frame()->FindBar()->Message(), bar);
        QVERIFY2(strLogged.contains(QLatin1String("Not found"), Qt::CaseInsensitive), qPrintable(strLogged));
    } else {
        // The fault, naming what is wrong, in the bar and the log; no search ran, so the
        // log holds that line and no result.
        QVERIFY2(Frame()->FindBar()->Message().contains(bar), qPrintable(Frame()->FindBar()->Message()));
        QCOMPARE(strLogged, Frame()->FindBar()->Message());
        QCOMPARE(Frame()->ActivityLog()->Count(), nLogBefore + 1);
        QCOMPARE(Frame()->ActivityLog()->Kind(nLogBefore), CActivityLog::EKind::Note);
    }
}

void TestFindBar::findAllFillsResults_data()
{
    QTest::addColumn<bool>("allRegions");
    QTest::addColumn<QList<quint32>>("rows");
    QTest::newRow("the active region") << false << QList<quint32>{kFirst, kSecond};
    QTest::newRow("all three regions") << true << QList<quint32>{kFirst, kSecond, kInRom};
}

void TestFindBar::findAllFillsResults()
{
    QFETCH(bool, allRegions);
    QFETCH(QList<quint32>, rows);
    m_pAdapter->SetDriveBytes(kInRom, kPattern);
    CHexViewBase* pView = StartPlanted();
    Type(QStringLiteral("C0FF EE ?? 99"));
    Frame()->FindBar()->AllRegionsBox()->setChecked(allRegions);
    QTest::mouseClick(Frame()->FindBar()->FindAllButton(), Qt::LeftButton);
    WaitForSearch();
    QVERIFY(Frame()->ResultsDock()->isVisible());
    const CFindResults* pResults = Frame()->FindResults();
    QCOMPARE(pResults->Count(), rows.size());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(pResults->Row(i).nAddress, rows[i]);
    // The matched bytes and what lies around them, read in the same search.
    QCOMPARE(pResults->CellText(1, CFindResults::ColAddress), QStringLiteral("0x00009000"));
    QCOMPARE(pResults->CellText(1, CFindResults::ColBytes), QStringLiteral("C0 FF EE 42 99"));
    QCOMPARE(pResults->CellText(1, CFindResults::ColContext), QStringLiteral("C0 FF EE 42 [C0 FF EE 42 99] 00 00 00 00"));
    // The label column names what covers a match, and follows the labels as they change.
    QCOMPARE(pResults->CellText(1, CFindResults::ColLabel), QString());
    SLabel label;
    label.strName = QStringLiteral("coffee");
    label.nAddress = 0x8FFE;
    label.nLength = 8;
    QVERIFY(Frame()->Labels()->Add(label));
    QCOMPARE(pResults->CellText(1, CFindResults::ColLabel), QStringLiteral("coffee+0x2"));

    // Copy: every row, one a line.
    Frame()->ResultsDock()->CopyRows();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), rows.size());
    QVERIFY2(lines[0].startsWith(QLatin1String("0x00008100  C0 FF EE 42 99")), qPrintable(lines[0]));

    // A double-click on the last row goes to its window, caret and selection.
    pView->SelectRange(0x8000, 0x8000);
    QTreeView* pList = Frame()->ResultsDock()->List();
    const QModelIndex index = pList->model()->index(rows.size() - 1, 0);
    // The pane settles its height after it shows: click once the row is where it will stay.
    QTRY_VERIFY((pList->scrollTo(index), pList->viewport()->rect().contains(pList->visualRect(index))));
    QTest::qWait(50);
    pList->scrollTo(index);
    const QPoint pt = pList->visualRect(index).center();
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pt);
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, {}, pt);
    CHexViewBase* pActive = Frame()->ActiveView();
    QVERIFY(pActive != nullptr);
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    QVERIFY(pActive->SelectedRange(nFirst, nLast));
    QCOMPARE(nFirst, rows.last());
    QCOMPARE(nLast, rows.last() + 4);
    QCOMPARE(pActive->CaretAddress(), rows.last());
}

void TestFindBar::escClosesAndScriptLocks()
{
    StartPlanted();
    CFindBar* pBar = Frame()->FindBar();
    QVERIFY(pBar->isVisible());
    QTest::keyClick(pBar->Field(), Qt::Key_Escape);
    QVERIFY(!pBar->isVisible());

    // A script holds the adapter: no search starts beside it.
    std::atomic<bool> bRelease{false};
    Frame()->SetScriptFileChooser([](QWidget*, const SFileQuestion&) { return QStringLiteral("/tmp/s.txt"); });
    Frame()->SetScriptThreadProc([&](SScriptJob job) {
        while (!bRelease.load())
            std::this_thread::yield();
        job.pSink->Finished(EWorker::Script);
        return 0u;
    });
    QVERIFY(CommandEnabled(Frame(), ID_EDIT_FIND));
    Trigger(Frame(), ID_DRIVE_WRITE_SCRIPT);
    QVERIFY(Frame()->IsScriptRunning());
    for (const int nId : {ID_EDIT_FIND, ID_EDIT_FIND_NEXT, ID_EDIT_FIND_PREVIOUS})
        QVERIFY2(!CommandEnabled(Frame(), nId), qPrintable(QString::number(nId)));
    QVERIFY(!pBar->NextButton()->isEnabled());
    QVERIFY(!pBar->FindAllButton()->isEnabled());
    Frame()->OnFindAll();
    QVERIFY(!Frame()->IsFindRunning());
    bRelease = true;
    QTRY_VERIFY(!Frame()->IsScriptRunning());
    QVERIFY(CommandEnabled(Frame(), ID_EDIT_FIND_NEXT));
    QVERIFY(pBar->NextButton()->isEnabled());
}

QTEST_MAIN(TestFindBar)
#include "tst_FindBar.moc"
