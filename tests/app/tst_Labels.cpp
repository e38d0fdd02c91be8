// Labels in the main window on the simulator: the Label dialog, labels drawn with their values,
// the Labels pane, Goto by name, the caret values, the labels file and the question on quit.

#include "MainFrameFixture.h"

#include "app/LogDock.h"
#include "drive/ActivityLog.h"
#include "drive/LabelSet.h"
#include "drive/LabelsFile.h"
#include "platform/NumEdit.h"
#include "views/DriveGotoDlg.h"
#include "views/HexLinePainter.h"
#include "views/LabelDlg.h"
#include "views/LabelsDock.h"
#include "views/LabelsModel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTableView>

namespace {

// The simulated ROM starts 00 07 0E 15 1C 23 2A 31.
constexpr std::uint32_t ROM = 0x80000;

// A null pszType leaves the label without a type; otherwise the text goes through ParseValueType,
// so tests spell a type the way the labels file does, such as "u16le".
SLabel MakeLabel(const QString& strName, std::uint32_t nAddress, std::uint32_t nLength, const char* pszType = nullptr,
                 const QString& strComment = QString())
{
    SLabel label;
    label.strName = strName;
    label.nAddress = nAddress;
    label.type = pszType != nullptr ? ParseValueType(QString::fromLatin1(pszType)) : std::nullopt;
    label.nLength = nLength;
    label.strComment = strComment;
    return label;
}

// Counts the pixels of exactly this colour in rc. QRect's right() and bottom() are the last column
// and row inside it, hence the inclusive loops. Points outside the image count as no match, so a
// rectangle may reach past its edge, and comparing rgb() leaves alpha out.
int CountColor(const QImage& image, const QRect& rc, const QColor& color)
{
    int n = 0;
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        for (int x = rc.left(); x <= rc.right(); ++x)
            n += image.valid(x, y) && image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return n;
}

// Runs action once on the next visible modal dialog of type TDialog. Call it before the command
// that opens the dialog: that command blocks in the dialog's own event loop, and the timer fires
// from there. The action has to close the dialog, or the command never returns.
template <class TDialog>
void WhenDialog(std::function<void(TDialog*)> action)
{
    auto* pTimer = new QTimer;
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, action] {
        auto* pDlg = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (pDlg == nullptr || !pDlg->isVisible())
            return;
        // Stopped before the action runs, so an action that processes events isn't entered a
        // second time. The timer is inside its own signal here, so it can only be deleted later.
        pTimer->stop();
        pTimer->deleteLater();
        action(pDlg);
    });
    pTimer->start();
}

} // namespace

// Every test body calls Start(true) itself instead of leaving it to init(), because some tests
// must write a file and a setting before the frame starts and reads them.
class TestLabels : public QObject, private CMainFrameFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void labelDialog_data();
    void labelDialog();
    void labelsDrawnWithTheirValues();
    void paneListsFiltersGoesAndDeletes();
    void gotoByName_data();
    void gotoByName();
    void labelsFile();
    void quitAsksAboutUnsavedLabels_data();
    void quitAsksAboutUnsavedLabels();

private:
    // Finds the window whose memory region holds nAddress, the end address being exclusive; null
    // when no open window covers it. Every subwindow is taken to be a CChildFrame, though one may
    // have no view.
    CHexViewBase* ViewAt(std::uint32_t nAddress) const
    {
        const auto windows = Frame()->MdiArea()->subWindowList();
        for (QMdiSubWindow* pWindow : windows) {
            auto* pView = qobject_cast<CChildFrame*>(pWindow)->View();
            if (pView != nullptr && nAddress >= pView->Source()->BaseAddress() && nAddress < pView->Source()->EndAddress())
                return pView;
        }
        return nullptr;
    }
    // Brings the window over nAddress to the front and returns its view. The address must lie in a
    // region with an open window, since the result of ViewAt is used unchecked.
    CHexViewBase* Activate(std::uint32_t nAddress)
    {
        CHexViewBase* pView = ViewAt(nAddress);
        Frame()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(pView->parentWidget()));
        return pView;
    }
    // Writes text into the test's configuration folder, replacing an earlier file of that name.
    // Returns the full path, or an empty string if opening or writing failed.
    QString WriteFile(const QString& strName, const QByteArray& text)
    {
        const QString strPath = m_config.filePath(strName);
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return QString();
        return strPath;
    }
};

void TestLabels::labelDialog_data()
{
    QTest::addColumn<std::uint32_t>("nFirst");
    QTest::addColumn<std::uint32_t>("nLast");
    QTest::addColumn<QString>("strName");
    QTest::addColumn<QString>("strType");
    QTest::addColumn<QString>("strRefused");  // the field told why: name, length; empty when added

    // A selection gives the address and the length; the caret alone one byte.
    QTest::newRow("selection") << ROM + 4 << ROM + 7 << "rom_word" << "u32" << "";
    QTest::newRow("caret") << ROM + 9 << ROM + 9 << "one" << "none" << "";
    // A name may not begin with a digit.
    QTest::newRow("bad name") << ROM + 4 << ROM + 7 << "4th" << "none" << "name";
    // The test adds "taken" at ROM + 0x100, well away from this range, so the name alone is in
    // conflict.
    QTest::newRow("name taken") << ROM + 4 << ROM + 7 << "taken" << "none" << "name";
    // Two bytes are selected, but a u32le needs four.
    QTest::newRow("shorter than its type") << ROM + 4 << ROM + 5 << "short" << "u32le" << "length";
}

void TestLabels::labelDialog()
{
    QFETCH(std::uint32_t, nFirst);
    QFETCH(std::uint32_t, nLast);
    QFETCH(QString, strName);
    QFETCH(QString, strType);
    QFETCH(QString, strRefused);
    Start(true);
    CLabelSet* pLabels = Frame()->Labels();
    QVERIFY(pLabels->Add(MakeLabel("taken", ROM + 0x100, 1)));
    // Adding "taken" modified the set; with the flag cleared, the later IsModified checks speak
    // only of what the dialog did.
    pLabels->SetModified(false);
    CHexViewBase* pView = Activate(ROM);
    QVERIFY(pView->ShowRange(nFirst, nLast));

    QString strReason;
    bool bSeen = false;
    // bSeen proves that the dialog came up: had the command opened nothing, the action and the
    // checks in it would never have run.
    WhenDialog<CLabelDlg>([&](CLabelDlg* pDlg) {
        bSeen = true;
        // Prefilled from the view.
        QCOMPARE(pDlg->AddressEdit()->text(), QString::asprintf("0x%X", nFirst));
        // Both ends belong to the selection: ROM + 4 to ROM + 7 gives 7 - 4 + 1 = 4 bytes.
        QCOMPARE(pDlg->LengthEdit()->text(), QString::number(nLast - nFirst + 1));
        pDlg->NameEdit()->setText(strName);
        pDlg->TypeCombo()->setCurrentText(strType);
        // The click is handled before it returns, so visibility tells the outcome at once: hidden
        // when the label was accepted, still open when a field was refused.
        pDlg->OkButton()->click();
        if (!pDlg->isVisible())
            return;
        QWidget* pField = strRefused == QLatin1String("length") ? static_cast<QWidget*>(pDlg->LengthEdit()) : pDlg->NameEdit();
        strReason = pDlg->Reason(pField);
        // A refused dialog stays open, so it is dismissed here to let the Trigger below return.
        pDlg->reject();
    });
    Trigger(Frame(), ID_DRIVE_LABEL);
    QVERIFY(bSeen);

    if (!strRefused.isEmpty()) {
        QVERIFY2(!strReason.isEmpty(), "no reason beside the field");
        // Only "taken" is left: a refusal adds nothing and leaves the set unmodified.
        QCOMPARE(pLabels->Labels().size(), std::size_t(1));
        QVERIFY(!pLabels->IsModified());
        return;
    }
    const SLabel* pLabel = pLabels->Find(strName);
    QVERIFY(pLabel != nullptr);
    QCOMPARE(pLabel->nAddress, nFirst);
    QCOMPARE(pLabel->nLength, nLast - nFirst + 1);
    QCOMPARE(pLabel->type ? ValueTypeName(*pLabel->type) : QStringLiteral("none"), strType);
    QVERIFY(pLabels->IsModified());

    // With the caret in it again, the dialog edits that label rather than adding another.
    pView->ShowRange(nFirst, nFirst);
    // The caret now covers one byte without a selection, yet the dialog comes up with the name of
    // the label around it.
    WhenDialog<CLabelDlg>([&](CLabelDlg* pDlg) {
        QCOMPARE(pDlg->NameEdit()->text(), strName);
        pDlg->NameEdit()->setText(QStringLiteral("renamed"));
        pDlg->OkButton()->click();
    });
    Trigger(Frame(), ID_DRIVE_LABEL);
    QVERIFY(pLabels->Find(strName) == nullptr);
    QVERIFY(pLabels->Find(QStringLiteral("renamed")) != nullptr);
    // "taken" and "renamed": a second label instead of an edit would make three.
    QCOMPARE(pLabels->Labels().size(), std::size_t(2));
}

void TestLabels::labelsDrawnWithTheirValues()
{
    Start(true);
    CLabelSet* pLabels = Frame()->Labels();
    // Bytes 1 and 2 are 07 0E, so u16 reads 0x070E = 1806, high byte first.
    QVERIFY(pLabels->Add(MakeLabel("word", ROM + 1, 2, "u16", "the second byte on")));
    // Bytes 4 and 5 are 1C 23, so u16le reads 0x231C = 8988, low byte first.
    QVERIFY(pLabels->Add(MakeLabel("word_le", ROM + 4, 2, "u16le")));
    // Far enough from the start of the ROM that the view doesn't draw it, so it has no value to
    // show.
    QVERIFY(pLabels->Add(MakeLabel("far_away", ROM + 0x10000, 1)));
    CHexViewBase* pView = Activate(ROM);
    // repaint() draws before it returns; the checks below depend on what this pass drew and read.
    pView->viewport()->repaint();

    // Underlined: the labels' bytes and no others.
    for (std::uint32_t n = ROM; n < ROM + 8; ++n)
        QCOMPARE(pView->IsLabelDrawn(n), n == ROM + 1 || n == ROM + 2 || n == ROM + 4 || n == ROM + 5);
    // The line shows on the view: the label colour under the labelled byte's cell only.
    const QImage image = pView->viewport()->grab().toImage();
    const SHexColors colors = HexColors(pView->palette());
    const int nLine = int(pView->Layout().LineHeight());
    // The cell of the nByte-th byte on the top line, at full line height. It fits only while the
    // view is at the start of the ROM, where that line begins with byte 0.
    const auto underCell = [&](std::uint32_t nByte) {
        const int x = pView->Layout().LineLeft() + int(pView->Layout().HexLeft(nByte));
        return QRect(x, 0, int(pView->Layout().Metrics().nDigitPairWidth), nLine);
    };
    // Byte 1 belongs to "word"; byte 3 lies in the gap between the two labels, so its cell must
    // show none of the colour.
    QVERIFY(CountColor(image, underCell(1), colors.label) > 0);
    QCOMPARE(CountColor(image, underCell(3), colors.label), 0);

    // The tooltip names the label and the value in its type's byte order, as read.
    QCOMPARE(pView->LabelToolTip(ROM + 2), QStringLiteral("word+0x1 u16 = 1806\nthe second byte on"));
    QCOMPARE(pView->LabelToolTip(ROM + 4), QStringLiteral("word_le u16le = 8988"));
    QCOMPARE(pView->LabelToolTip(ROM + 3), QString());
    // The pane's values: from this repaint, a dash for a label no view has shown.
    QCOMPARE(Frame()->LabelsModel()->Value("word"), QStringLiteral("1806"));
    QCOMPARE(Frame()->LabelsModel()->Value("far_away"), QStringLiteral("\u2014"));

    // Values at Caret names the label the caret is in.
    pView->ShowRange(ROM + 2, ROM + 2);
    QVERIFY2(pView->CaretValuesText().contains(QStringLiteral("label word+0x1")), qPrintable(pView->CaretValuesText()));
    pView->ShowRange(ROM + 3, ROM + 3);
    QVERIFY(!pView->CaretValuesText().contains(QStringLiteral("label")));
}

void TestLabels::paneListsFiltersGoesAndDeletes()
{
    Start(true);
    CLabelSet* pLabels = Frame()->Labels();
    QVERIFY(pLabels->Add(MakeLabel("rom_table", ROM + 0x20, 8, nullptr, "jump table")));
    QVERIFY(pLabels->Add(MakeLabel("tick_count", 0x8100, 4, "u32le")));
    QVERIFY(pLabels->Add(MakeLabel("frame_buffer", 0x400000, 0x200)));
    Trigger(Frame(), ID_VIEW_LABELS);
    CLabelsDock* pDock = Frame()->LabelsDock();
    QVERIFY(pDock->isVisible());
    // Added in another order, the labels are listed by address: 0x8100, 0x80020, 0x400000.
    QCOMPARE(pDock->ShownNames(), (QStringList{"tick_count", "rom_table", "frame_buffer"}));

    // The filter looks at every column: a name, a type, a word of the comment.
    pDock->FilterEdit()->setText(QStringLiteral("jump"));
    QCOMPARE(pDock->ShownNames(), QStringList{"rom_table"});
    // The label's type is written u32le, so a match here also shows that the filter ignores case.
    pDock->FilterEdit()->setText(QStringLiteral("u32LE"));
    QCOMPARE(pDock->ShownNames(), QStringList{"tick_count"});
    // With the filter off all three rows are back, and row 1 is rom_table again for the
    // double-click.
    pDock->FilterEdit()->clear();

    // Double-click goes there: the ROM window active, the caret on the label, its range selected.
    Activate(0x8000);
    QTableView* pTable = pDock->Table();
    // Lets the table lay out its rows before visualRect is asked for a position to click.
    QCoreApplication::processEvents();
    const QRect rc = pTable->visualRect(pTable->model()->index(1, 0));
    QSignalSpy spyGoto(pDock, &CLabelsDock::GotoRequested);
    // A double-click as a user gives it: a press first, then the double-click.
    QTest::mousePress(pTable->viewport(), Qt::LeftButton, {}, rc.center());
    QTest::mouseDClick(pTable->viewport(), Qt::LeftButton, {}, rc.center());
    // Press and double-click together must ask only once.
    QCOMPARE(spyGoto.count(), 1);
    CHexViewBase* pView = Frame()->ActiveView();
    QCOMPARE(pView, ViewAt(ROM));
    QCOMPARE(pView->CaretAddress(), ROM + 0x20);
    std::uint32_t nFirst = 0;
    std::uint32_t nLast = 0;
    QVERIFY(pView->SelectedRange(nFirst, nLast));
    QCOMPARE(nFirst, ROM + 0x20);
    // Eight bytes from 0x20 end at 0x20 + 8 - 1 = 0x27.
    QCOMPARE(nLast, ROM + 0x27);

    // Delete removes the selected label from the set, and so from the views.
    pTable->selectRow(0);
    QTest::keyClick(pTable, Qt::Key_Delete);
    QVERIFY(pLabels->Find("tick_count") == nullptr);
    QCOMPARE(pDock->ShownNames(), (QStringList{"rom_table", "frame_buffer"}));
}

void TestLabels::gotoByName_data()
{
    QTest::addColumn<QString>("strTyped");
    QTest::addColumn<bool>("bGoes");
    QTest::addColumn<std::uint32_t>("nCaret");

    QTest::newRow("label") << "rom_table" << true << ROM + 0x30;
    QTest::newRow("number still") << "0x80040" << true << ROM + 0x40;
    // The beginning of a name isn't enough, even though the field has a completer: the label must
    // be named in full.
    QTest::newRow("no such label") << "rom_tabl" << false << ROM;
    // The label exists, but 0x8100 lies outside the ROM view the dialog was opened from, so the
    // caret stays at the start.
    QTest::newRow("label of another region") << "tick_count" << false << ROM;
}

void TestLabels::gotoByName()
{
    QFETCH(QString, strTyped);
    QFETCH(bool, bGoes);
    QFETCH(std::uint32_t, nCaret);
    Start(true);
    QVERIFY(Frame()->Labels()->Add(MakeLabel("rom_table", ROM + 0x30, 8)));
    QVERIFY(Frame()->Labels()->Add(MakeLabel("tick_count", 0x8100, 4)));
    CHexViewBase* pView = Activate(ROM);
    bool bStayed = false;
    bool bCompletes = false;
    WhenDialog<CDriveGotoDlg>([&](CDriveGotoDlg* pDlg) {
        bCompletes = pDlg->m_pEditAddress->completer() != nullptr;
        pDlg->m_pEditAddress->setText(strTyped);
        pDlg->OnOK();
        // Read straight after OnOK: a refused entry leaves the dialog open, and it must then be
        // rejected for Trigger to return.
        bStayed = pDlg->isVisible();
        if (bStayed)
            pDlg->reject();
    });
    Trigger(Frame(), ID_DRIVE_GOTO);
    QVERIFY(bCompletes);
    QCOMPARE(bStayed, !bGoes);
    QCOMPARE(pView->CaretAddress(), nCaret);
}

void TestLabels::labelsFile()
{
    // The last file is reopened at start.
    const QString strGood = WriteFile("notes.txt", "# mine\n0x8100 tick_count u32le  # ms since power-up\n\n# end\n");
    QVERIFY(!strGood.isEmpty());
    // Stored before Start, which is when the frame looks for the last file.
    OpenAppSettings().setValue(SETTINGS_LABELS_FILE, strGood);
    Start(true);
    CLabelSet* pLabels = Frame()->Labels();
    QVERIFY(pLabels->Find("tick_count") != nullptr);
    // Labels loaded from a file don't count as unsaved changes.
    QVERIFY(!pLabels->IsModified());

    // A bad line refuses the whole file: the labels stay as they were, the log says why.
    const QString strBad = WriteFile("bad.txt", "0x8000 first\n\n0x8002 9lives\n");
    const std::vector<SLabel> before = pLabels->Labels();
    QVERIFY(!Frame()->OpenLabels(strBad));
    Deliver();
    QVERIFY(pLabels->Labels() == before);
    // The refused file doesn't become the current one either.
    QCOMPARE(Frame()->LabelsPath(), strGood);
    QCOMPARE(Frame()->StatusError()->Text(), StatusText(STATUS_FILE_ERROR));
    const CActivityLog* pLog = Frame()->ActivityLog();
    QVERIFY(pLog->Count() > 0);
    QVERIFY2(pLog->Text(pLog->Count() - 1).contains(QStringLiteral("bad.txt line 3: ")), qPrintable(pLog->Text(pLog->Count() - 1)));

    // Saved and opened again through the menu's file question: the same labels.
    QVERIFY(pLabels->Add(MakeLabel("status", 0x8024, 2, "u16")));
    const QString strSaved = m_config.filePath("saved.txt");
    // Stands in for the file dialog and gives the same path to both the save and the open command.
    Frame()->SetLabelsFileChooser([&](QWidget*, const SFileQuestion&) { return strSaved; });
    Trigger(Frame(), ID_FILE_SAVE_LABELS);
    QVERIFY(!pLabels->IsModified());
    // The hand-written file's notes are saved with the labels, each before the label it stood before.
    QFile savedFile(strSaved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    QCOMPARE(savedFile.readAll(), QByteArray("0x8024 status u16\n# mine\n0x8100 tick_count u32le  # ms since power-up\n\n# end\n"));
    const std::vector<SLabel> saved = pLabels->Labels();
    // Emptied first, so the comparison below can hold only if the labels come back from the file.
    pLabels->Clear();
    pLabels->SetModified(false);
    Trigger(Frame(), ID_FILE_OPEN_LABELS);
    QVERIFY(pLabels->Labels() == saved);
    QCOMPARE(OpenAppSettings().value(SETTINGS_LABELS_FILE).toString(), strSaved);
}

void TestLabels::quitAsksAboutUnsavedLabels_data()
{
    QTest::addColumn<int>("nAnswer");
    QTest::addColumn<bool>("bCloses");
    QTest::addColumn<bool>("bSaved");

    QTest::newRow("save") << int(QMessageBox::Save) << true << true;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
}

void TestLabels::quitAsksAboutUnsavedLabels()
{
    QFETCH(int, nAnswer);
    QFETCH(bool, bCloses);
    QFETCH(bool, bSaved);
    const QString strPath = WriteFile("quit.txt", "0x8000 first\n");
    OpenAppSettings().setValue(SETTINGS_LABELS_FILE, strPath);
    Start(true);
    int nAsked = 0;
    // Stands in for the message box: counts the questions and gives the row's answer.
    Frame()->SetUnsavedLabelsQuestion([&](QWidget*) {
        ++nAsked;
        return QMessageBox::StandardButton(nAnswer);
    });
    // Nothing changed: nothing asked.
    QVERIFY(Frame()->Labels()->IsModified() == false);
    QVERIFY(Frame()->Labels()->Add(MakeLabel("second", 0x8001, 1)));

    // close() returns false when the window refuses to close, as it must after Cancel.
    QCOMPARE(Frame()->close(), bCloses);
    QCOMPARE(nAsked, 1);
    // Read back from disk: "first" was there from the start, and "second" is added only by Save.
    QCOMPARE(ReadLabelsFile(strPath).labels.size(), std::size_t(bSaved ? 2 : 1));
    if (!bCloses) {
        // With the flag still set, the question would come again and Cancel would keep the window
        // open; cleared, the frame closes without asking.
        Frame()->Labels()->SetModified(false);
        QVERIFY(Frame()->close());
    }
}

QTEST_MAIN(TestLabels)
#include "tst_Labels.moc"
