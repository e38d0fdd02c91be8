/*
 * Checks that BuildDialog turns a dialog template into real widgets under a given host. Most tests
 * pick a template, either the local sample or one of the program's own, build it on a fresh host
 * and then query the returned controls object by id. They cover widget class, text, geometry,
 * radio grouping, default button, icon drawing, typed binding and translation. Hosts, controls and
 * templates are local to a test or constant, so tests share no changing state. The translator test
 * is the one that touches the application object, and it removes its translator before checking.
 */
#include "platform/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"
#include "res/Icons.h"
#include "tests/platform/MarkingTranslator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>

namespace {

// Every kind of control the builder makes, laid out as a template would: two radio groups
// with an edit between the radios of the first, a default button and a plain one.
using K = EControlKind;
// The trailing true on "Start addr" opens a control group, and no later entry sets it again.
// Radios 20 and 22 therefore land in the same group with edit 21 between them, which
// radioGroupsFollowTheTemplate relies on. Adding a true to an entry between them would split the
// pair.
const SControlTemplate s_sampleControls[] = {
    {IDCANCEL, K::PushButton, QT_TRANSLATE_NOOP("Dialogs", "Cancel"), 129, 77, 50, 14},
    {IDOK, K::DefPushButton, QT_TRANSLATE_NOOP("Dialogs", "OK"), 7, 77, 50, 14},
    {IDC_STATIC, K::Static, QT_TRANSLATE_NOOP("Dialogs", "Start addr"), 14, 7, 49, 8, true},
    {IDC_STATIC, K::Icon, IDI_APP_TEXT, 150, 7, 20, 20},
    {20, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "End addr"), 14, 28, 49, 10},
    {21, K::NumEdit, "", 70, 28, 40, 14},
    {22, K::RadioButtonLeftText, QT_TRANSLATE_NOOP("Dialogs", "Length"), 14, 49, 49, 10},
    {23, K::Static, "", 7, 96, 172, 16},
};
// Size and positions are in dialog units, not pixels. Data rows select this template with the
// number 990, so a change of id must be repeated in those rows.
const SDialogTemplate s_sample{990, QT_TRANSLATE_NOOP("Dialogs", "Sample"), 186, 118, s_sampleControls};

// The sample by its id, or the program's template.
const SDialogTemplate& Template(int nId)
{
    // Only 990 is answered here, and any other id goes to the program's lookup, so one data table
    // can mix rows for both kinds of template.
    return nId == s_sample.nId ? s_sample : DialogTemplate(nId);
}

} // namespace

// Qt Test runs each private slot as a test, in order of declaration. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name without the suffix,
// which then runs once per row. Renaming one of a pair means renaming the other.
class TestDialogTemplate : public QObject
{
    Q_OBJECT

private slots:
    void controlsOfEveryTemplate_data();
    void controlsOfEveryTemplate();
    void geometryFollowsDialogUnits_data();
    void geometryFollowsDialogUnits();
    void radioGroupsFollowTheTemplate();
    void onlyTheDefaultButtonAnswersEnter();
    void iconControlShowsTheIcon();
    void unknownIdsGiveNothing();
    void bindingChecksIdAndType_data();
    void bindingChecksIdAndType();
    void textsGoThroughTranslation();
};

void TestDialogTemplate::controlsOfEveryTemplate_data()
{
    QTest::addColumn<int>("nDialog");
    QTest::addColumn<QString>("strCaption");
    QTest::addColumn<int>("nControl");
    QTest::addColumn<QString>("strClass");
    QTest::addColumn<QString>("strText");

    // Controls are given by plain number: 1 is IDOK, as 2 is IDCANCEL in the geometry rows.
    QTest::newRow("sample OK") << 990 << "Sample" << 1 << "QPushButton" << "OK";
    QTest::newRow("sample number edit") << 990 << "Sample" << 21 << "CNumEdit" << "";
    QTest::newRow("sample radio") << 990 << "Sample" << 20 << "QRadioButton" << "End addr";
    QTest::newRow("sample label") << 990 << "Sample" << 23 << "QLabel" << "";
    // Edit 1012 must be exactly a QLineEdit, while edit 21 of the sample must be a CNumEdit. The
    // write bar has no caption, hence the empty string.
    QTest::newRow("write bar address is plain") << 135 << "" << 1012 << "QLineEdit" << "";
    QTest::newRow("write bar data") << 135 << "" << 1013 << "QLineEdit" << "";
    QTest::newRow("write bar Write") << 135 << "" << 1014 << "QPushButton" << "Write";
    QTest::newRow("write bar 16 bits") << 135 << "" << 1015 << "QCheckBox" << "16 bits";
}

void TestDialogTemplate::controlsOfEveryTemplate()
{
    QFETCH(int, nDialog);
    QFETCH(QString, strCaption);
    QFETCH(int, nControl);
    QFETCH(QString, strClass);
    QFETCH(QString, strText);

    QDialog host;
    const CDialogControls controls = BuildDialog(Template(nDialog), &host);
    QCOMPARE(host.windowTitle(), strCaption);

    QWidget* pControl = controls.Control<QWidget>(nControl);
    QVERIFY(pControl != nullptr);
    // The control must be a direct child of the host. That also gives the host ownership, so the
    // tests never delete controls themselves.
    QCOMPARE(pControl->parentWidget(), &host);
    // Object names are derived from the id, so control 1014 is called "ctl1014".
    QCOMPARE(pControl->objectName(), QStringLiteral("ctl%1").arg(nControl));
    // The meta object gives the name of the actual class. A cast would not do here, since a
    // CNumEdit also passes as a QLineEdit and the two kinds of edit could be swapped unnoticed.
    QCOMPARE(QString::fromLatin1(pControl->metaObject()->className()), strClass);
    // QAbstractButton covers push buttons, check boxes and radio buttons in a single cast.
    if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
        QCOMPARE(pButton->text(), strText);
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        QCOMPARE(pEdit->text(), strText);
}

void TestDialogTemplate::geometryFollowsDialogUnits_data()
{
    QTest::addColumn<int>("nDialog");
    QTest::addColumn<int>("nControl");
    QTest::addColumn<QRect>("rcDlu");
    QTest::addColumn<QSize>("sizeDlu");

    QTest::newRow("write bar Write") << 135 << 1014 << QRect(101, 1, 50, 14) << QSize(200, 17);
    QTest::newRow("write bar check") << 135 << 1015 << QRect(158, 4, 35, 8) << QSize(200, 17);
    // An id of -1 stands for the label "Start addr", which has no id of its own and is looked up
    // by its text instead.
    QTest::newRow("sample label") << 990 << -1 << QRect(14, 7, 49, 8) << QSize(186, 118);
    QTest::newRow("sample Cancel") << 990 << 2 << QRect(129, 77, 50, 14) << QSize(186, 118);
}

// Converts the template's units to pixels with a separate calculation and compares that with what
// the builder placed. It works for whatever font the platform supplies, because the expected
// pixels are computed from the host's font at run time.
void TestDialogTemplate::geometryFollowsDialogUnits()
{
    QFETCH(int, nDialog);
    QFETCH(int, nControl);
    QFETCH(QRect, rcDlu);
    QFETCH(QSize, sizeDlu);

    QWidget host;
    const CDialogControls controls = BuildDialog(Template(nDialog), &host);
    // The builder must have set the 8 point font on the host by now, as all the metrics below are
    // taken from host.font().
    QCOMPARE(host.font().pointSize(), 8);

    // Base units measured independently: the alphabet's average width and the line height.
    const QFontMetricsF fm(host.font());
    // The string has 52 letters, so a total advance of 312 pixels gives a horizontal base of 6.
    const double baseX = std::round(fm.horizontalAdvance(
                             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
    const double baseY = std::ceil(fm.height());
    // Guards against a font without usable metrics: with bases of zero every expected size would
    // be 0 and the comparisons would say nothing.
    QVERIFY(baseX >= 4 && baseY >= 8);
    // A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY. With baseX 6,
    // x = 101 gives 151.5, and lround takes halves away from zero, so the pixel is 152.
    auto px = [](int dlu, double base, int div) { return static_cast<int>(std::lround(dlu * base / div)); };

    QCOMPARE(host.size(), QSize(px(sizeDlu.width(), baseX, 4), px(sizeDlu.height(), baseY, 8)));
    // Equal minimum and maximum sizes mean that the host cannot be resized.
    QCOMPARE(host.minimumSize(), host.maximumSize());

    QWidget* pControl = nullptr;
    if (nControl >= 0) {
        pControl = controls.Control<QWidget>(nControl);
    } else {
        // Matching by source text works because no translator is installed during this test.
        const auto labels = host.findChildren<QLabel*>();
        for (QLabel* pLabel : labels) {
            if (pLabel->text() == QLatin1String("Start addr"))
                pControl = pLabel;
        }
    }
    QVERIFY(pControl != nullptr);
    // Width and height are converted on their own, not as the distance between converted edges.
    // With baseY 13, y = 1 and height 14 give 2 and 23, whereas the lower edge at 15 units would
    // be 24 and leave a height of only 22.
    QCOMPARE(pControl->geometry(), QRect(px(rcDlu.x(), baseX, 4), px(rcDlu.y(), baseY, 8),
                                         px(rcDlu.width(), baseX, 4), px(rcDlu.height(), baseY, 8)));
    // The conversion helpers agree with the placement.
    QCOMPARE(DluToPixelsX(&host, rcDlu.x()), pControl->x());
    QCOMPARE(DluToPixelsY(&host, rcDlu.y()), pControl->y());
}

void TestDialogTemplate::radioGroupsFollowTheTemplate()
{
    // Two groups, the second started by a control that is not a radio button.
    using K = EControlKind;
    // The group flags on 10 and 12 make the groups {10, 11} and {13, 14}. The label 12 belongs to
    // the second group but takes no part in the exclusion.
    const SControlTemplate controls[] = {
        {10, K::RadioButton, "a", 0, 0, 20, 10, true},
        {11, K::RadioButtonLeftText, "b", 0, 10, 20, 10},
        {12, K::Static, "next", 0, 20, 20, 8, true},
        {13, K::RadioButton, "c", 0, 30, 20, 10},
        {14, K::RadioButton, "d", 0, 40, 20, 10},
    };
    // BuildDialog takes the template itself, so id 999 need not be known to any lookup.
    const SDialogTemplate tmpl{999, "t", 100, 60, controls};
    QWidget host;
    const CDialogControls built = BuildDialog(tmpl, &host);
    auto radio = [&built](int nId) { return built.Control<QRadioButton>(nId); };

    // One radio is checked in each group before the clicks. Were all four in one group, checking
    // 13 would already clear 10, and the click on 11 would clear 13.
    radio(10)->setChecked(true);
    radio(13)->setChecked(true);
    radio(11)->click();
    QVERIFY(!radio(10)->isChecked());
    QVERIFY(radio(11)->isChecked());
    QVERIFY(radio(13)->isChecked());  // the other group is untouched
    radio(14)->click();
    QVERIFY(!radio(13)->isChecked());
    QVERIFY(radio(11)->isChecked());
    // The right-to-left layout is what puts the text to the left of the radio's circle.
    QCOMPARE(radio(11)->layoutDirection(), Qt::RightToLeft);

    // Radios form one group although an edit stands between them.
    QWidget sample;
    const CDialogControls sampleControls = BuildDialog(s_sample, &sample);
    // Clicking 22 and then 20 must clear 22, which happens only if both are in one exclusive
    // group.
    sampleControls.Control<QRadioButton>(22)->click();
    sampleControls.Control<QRadioButton>(20)->click();
    QVERIFY(!sampleControls.Control<QRadioButton>(22)->isChecked());
}

void TestDialogTemplate::onlyTheDefaultButtonAnswersEnter()
{
    // The host has to be a QDialog: Qt turns autoDefault on by itself for push buttons inside a
    // dialog, so only there does the check on Cancel show that the builder switched it off.
    QDialog sample;
    const CDialogControls controls = BuildDialog(s_sample, &sample);
    QVERIFY(controls.Control<QPushButton>(IDOK)->isDefault());

    // A plain push button: focus must not turn it into a default one.
    QPushButton* pCancel = controls.Control<QPushButton>(IDCANCEL);
    QVERIFY(!pCancel->isDefault());
    QVERIFY(!pCancel->autoDefault());
}

void TestDialogTemplate::iconControlShowsTheIcon()
{
    QDialog sample;
    BuildDialog(s_sample, &sample);
    QLabel* pIcon = nullptr;
    const auto labels = sample.findChildren<QLabel*>();
    for (QLabel* pLabel : labels) {
        // Labels without the property yield an invalid variant, whose toInt() is 0, so they do not
        // match the icon's id.
        if (pLabel->property("iconId").toInt() == IDI_APP)
            pIcon = pLabel;
    }
    QVERIFY(pIcon != nullptr);
    const QPixmap pixmap = pIcon->pixmap();
    QVERIFY(!pixmap.isNull());
    // The label got its size from 20 by 20 dialog units, so the picture must have been made for
    // that pixel size.
    QCOMPARE(pixmap.size(), pIcon->size());
    // Something was drawn, not just a transparent square.
    const QImage image = pixmap.toImage();
    QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0);
}

void TestDialogTemplate::unknownIdsGiveNothing()
{
    QVERIFY(FindDialogTemplate(4711) == nullptr);
    QWidget host;
    // DialogTemplate still returns a template for an unknown id, one that creates no child
    // widgets, whereas FindDialogTemplate reports the miss with null.
    BuildDialog(DialogTemplate(4711), &host);
    QVERIFY(host.findChildren<QWidget*>().isEmpty());

    QWidget sample;
    const CDialogControls controls = BuildDialog(s_sample, &sample);
    QVERIFY(controls.Control<QWidget>(4711) == nullptr);
    QVERIFY(controls.Control<QWidget>(IDC_STATIC) == nullptr);  // id-less controls are not found by id
    // A null host is tolerated: the result is a controls object in which nothing is found.
    QVERIFY(BuildDialog(s_sample, nullptr).Control<QWidget>(IDOK) == nullptr);
}

// A dialog binds each control to a member of the control's own type: an id the template does
// not hold, or a control of another type, leaves the member null and counts as a miss, so that
// the dialog's check after binding fails instead of a null pointer surfacing later.
void TestDialogTemplate::bindingChecksIdAndType_data()
{
    QTest::addColumn<int>("nControl");
    QTest::addColumn<QString>("strAs");
    QTest::addColumn<bool>("bBound");

    QTest::newRow("number edit as number edit") << 21 << "CNumEdit" << true;
    // Binding to a base type succeeds, since a CNumEdit is also a QLineEdit. The reverse is
    // refused in the "line edit as number edit" row.
    QTest::newRow("number edit as line edit") << 21 << "QLineEdit" << true;
    QTest::newRow("radio as radio") << 20 << "QRadioButton" << true;
    QTest::newRow("button as button") << int(IDOK) << "QPushButton" << true;
    QTest::newRow("label as label") << 23 << "QLabel" << true;
    QTest::newRow("radio as push button") << 20 << "QPushButton" << false;
    QTest::newRow("push button as check box") << int(IDOK) << "QCheckBox" << false;
    // The -2 is a marker rather than an id: the test replaces it with IDC_EDIT_ADDRESS and builds
    // the write bar instead of the sample.
    QTest::newRow("line edit as number edit") << -2 << "CNumEdit" << false;  // the write bar's plain edit
    QTest::newRow("another template's control") << int(IDC_WRITE) << "QPushButton" << false;
    QTest::newRow("id-less label") << int(IDC_STATIC) << "QLabel" << false;
}

void TestDialogTemplate::bindingChecksIdAndType()
{
    QFETCH(int, nControl);
    QFETCH(QString, strAs);
    QFETCH(bool, bBound);

    QWidget host;
    // The sample, or the write bar for its plain address edit.
    const bool bWriteBar = nControl == -2;
    CDialogControls controls = BuildDialog(bWriteBar ? DialogTemplate(IDD_DRIVE_WRITE) : s_sample, &host);
    if (bWriteBar)
        nControl = IDC_EDIT_ADDRESS;

    // One good binding first: a later miss must still show.
    QPushButton* pButton = nullptr;
    // Bind takes the wanted type from the pointer passed to it and sets that pointer.
    controls.Bind(bWriteBar ? IDC_WRITE : IDCANCEL, pButton);
    QVERIFY(pButton != nullptr);
    QVERIFY(controls.AllBound());

    QWidget* pBound = nullptr;
    // The null pointers passed in carry only a type. Bind fills the lambda's own copy, which is
    // then kept as a QWidget so that the checks below need no knowledge of the type.
    auto bind = [&](auto* pTyped) {
        controls.Bind(nControl, pTyped);
        pBound = pTyped;
    };
    if (strAs == QLatin1String("CNumEdit"))
        bind(static_cast<CNumEdit*>(nullptr));
    else if (strAs == QLatin1String("QLineEdit"))
        bind(static_cast<QLineEdit*>(nullptr));
    else if (strAs == QLatin1String("QRadioButton"))
        bind(static_cast<QRadioButton*>(nullptr));
    else if (strAs == QLatin1String("QPushButton"))
        bind(static_cast<QPushButton*>(nullptr));
    else if (strAs == QLatin1String("QCheckBox"))
        bind(static_cast<QCheckBox*>(nullptr));
    else if (strAs == QLatin1String("QLabel"))
        bind(static_cast<QLabel*>(nullptr));
    else
        QFAIL("unknown type");

    QCOMPARE(pBound != nullptr, bBound);
    // A miss must persist: the good binding made earlier does not keep AllBound() true once one
    // control has failed.
    QCOMPARE(controls.AllBound(), bBound);
    if (bBound)
        QCOMPARE(pBound->objectName(), QStringLiteral("ctl%1").arg(nControl));
}

// Captions and control texts are translated; empty texts and an icon's resource id are not.
void TestDialogTemplate::textsGoThroughTranslation()
{
    // The context must equal the one in the QT_TRANSLATE_NOOP entries, as Qt looks a text up by
    // context and source text together.
    CMarkingTranslator translator{"Dialogs"};
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QDialog sample;
    const CDialogControls controls = BuildDialog(s_sample, &sample);
    QWidget bar;
    const CDialogControls barControls = BuildDialog(DialogTemplate(IDD_DRIVE_WRITE), &bar);
    // Texts are translated while the dialog is being built and then stored in the widgets, so the
    // brackets are still there after the translator has gone.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(sample.windowTitle(), QStringLiteral("[Sample]"));
    QCOMPARE(controls.Control<QPushButton>(IDOK)->text(), QStringLiteral("[OK]"));
    QCOMPARE(controls.Control<QRadioButton>(22)->text(), QStringLiteral("[Length]"));
    QCOMPARE(barControls.Control<QCheckBox>(IDC_16BITS)->text(), QStringLiteral("[16 bits]"));
    QVERIFY(bar.windowTitle().isEmpty());
    QVERIFY(controls.Control<QLineEdit>(21)->text().isEmpty());
    QVERIFY(controls.Control<QLabel>(23)->text().isEmpty());
    bool bIcon = false;
    for (const QLabel* pLabel : sample.findChildren<QLabel*>()) {
        if (pLabel->property("iconId").toInt() == IDI_APP)
            bIcon = !pLabel->pixmap().isNull() && pLabel->text().isEmpty();
    }
    QVERIFY(bIcon);
}

// Widgets, fonts and pixmaps need a full QApplication, which this macro creates. The moc include
// must follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDialogTemplate)
#include "tst_DialogTemplate.moc"
