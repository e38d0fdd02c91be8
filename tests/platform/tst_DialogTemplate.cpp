#include "platform/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"
#include "res/Version.h"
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

    QTest::newRow("about OK") << 100 << "About Palomir" << 1 << "QPushButton" << "OK";
    QTest::newRow("download start") << 130 << "Drive download" << 1002 << "CNumEdit" << "";
    QTest::newRow("download end addr") << 130 << "Drive download" << 1000 << "QRadioButton" << "End addr";
    QTest::newRow("download button") << 130 << "Drive download" << 1005 << "QPushButton" << "Download";
    QTest::newRow("firmware flash") << 131 << "Usb firmware" << 1006 << "QRadioButton" << "Flash";
    QTest::newRow("firmware reset") << 131 << "Usb firmware" << 1009 << "QPushButton" << "Reset";
    QTest::newRow("upload file length") << 132 << "Drive upload" << 1011 << "QRadioButton" << "File length";
    QTest::newRow("upload length edit") << 132 << "Drive upload" << 1004 << "CNumEdit" << "";
    QTest::newRow("write bar address is plain") << 135 << "" << 1012 << "QLineEdit" << "";
    QTest::newRow("write bar 16 bits") << 135 << "" << 1015 << "QCheckBox" << "16 bits";
    QTest::newRow("goto address") << 136 << "Drive goto" << 1012 << "CNumEdit" << "";
    QTest::newRow("goto cancel") << 136 << "Drive goto" << 2 << "QPushButton" << "Cancel";
}

void TestDialogTemplate::controlsOfEveryTemplate()
{
    QFETCH(int, nDialog);
    QFETCH(QString, strCaption);
    QFETCH(int, nControl);
    QFETCH(QString, strClass);
    QFETCH(QString, strText);

    QDialog host;
    const CDialogControls controls = BuildDialog(DialogTemplate(nDialog), &host);
    QCOMPARE(host.windowTitle(), strCaption);

    QWidget* pControl = controls.Control<QWidget>(nControl);
    QVERIFY(pControl != nullptr);
    QCOMPARE(pControl->parentWidget(), &host);
    QCOMPARE(pControl->objectName(), QStringLiteral("ctl%1").arg(nControl));
    QCOMPARE(QString::fromLatin1(pControl->metaObject()->className()), strClass);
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
    QTest::newRow("about text") << 100 << -1 << QRect(36, 12, 119, 8) << QSize(235, 55);
    QTest::newRow("goto Goto") << 136 << 1016 << QRect(7, 50, 50, 14) << QSize(186, 71);
}

void TestDialogTemplate::geometryFollowsDialogUnits()
{
    QFETCH(int, nDialog);
    QFETCH(int, nControl);
    QFETCH(QRect, rcDlu);
    QFETCH(QSize, sizeDlu);

    QWidget host;
    const CDialogControls controls = BuildDialog(DialogTemplate(nDialog), &host);
    QCOMPARE(host.font().pointSize(), 8);

    // Base units measured independently: the alphabet's average width and the line height.
    const QFontMetricsF fm(host.font());
    const double baseX = std::round(fm.horizontalAdvance(
                             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
    const double baseY = std::ceil(fm.height());
    QVERIFY(baseX >= 4 && baseY >= 8);
    auto px = [](int dlu, double base, int div) { return static_cast<int>(std::lround(dlu * base / div)); };

    QCOMPARE(host.size(), QSize(px(sizeDlu.width(), baseX, 4), px(sizeDlu.height(), baseY, 8)));
    QCOMPARE(host.minimumSize(), host.maximumSize());

    QWidget* pControl = nullptr;
    if (nControl >= 0) {
        pControl = controls.Control<QWidget>(nControl);
    } else {
        const auto labels = host.findChildren<QLabel*>();
        for (QLabel* pLabel : labels) {
            if (pLabel->text() == QLatin1String("Palomir Version " PALOMIR_VERSION))
                pControl = pLabel;
        }
    }
    QVERIFY(pControl != nullptr);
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
    const SControlTemplate controls[] = {
        {10, K::RadioButton, "a", 0, 0, 20, 10, true},
        {11, K::RadioButtonLeftText, "b", 0, 10, 20, 10},
        {12, K::Static, "next", 0, 20, 20, 8, true},
        {13, K::RadioButton, "c", 0, 30, 20, 10},
        {14, K::RadioButton, "d", 0, 40, 20, 10},
    };
    const SDialogTemplate tmpl{999, "t", 100, 60, controls};
    QWidget host;
    const CDialogControls built = BuildDialog(tmpl, &host);
    auto radio = [&built](int nId) { return built.Control<QRadioButton>(nId); };

    radio(10)->setChecked(true);
    radio(13)->setChecked(true);
    radio(11)->click();
    QVERIFY(!radio(10)->isChecked());
    QVERIFY(radio(11)->isChecked());
    QVERIFY(radio(13)->isChecked());  // the other group is untouched
    radio(14)->click();
    QVERIFY(!radio(13)->isChecked());
    QVERIFY(radio(11)->isChecked());
    QCOMPARE(radio(11)->layoutDirection(), Qt::RightToLeft);

    // The upload dialog's three radios form one group although edits stand between them.
    QWidget upload;
    const CDialogControls uploadControls = BuildDialog(DialogTemplate(IDD_DRIVE_UPLOAD), &upload);
    uploadControls.Control<QRadioButton>(IDC_FILE_LENGTH)->click();
    uploadControls.Control<QRadioButton>(IDC_END_ADDR)->click();
    QVERIFY(!uploadControls.Control<QRadioButton>(IDC_FILE_LENGTH)->isChecked());
}

void TestDialogTemplate::onlyTheDefaultButtonAnswersEnter()
{
    QDialog about;
    QVERIFY(BuildDialog(DialogTemplate(IDD_ABOUTBOX), &about).Control<QPushButton>(IDOK)->isDefault());

    // No default button: a focused push button must not turn into one.
    QDialog download;
    BuildDialog(DialogTemplate(IDD_DRIVE_DOWNLOAD), &download);
    const auto buttons = download.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 2);
    for (QPushButton* pButton : buttons) {
        QVERIFY(!pButton->isDefault());
        QVERIFY(!pButton->autoDefault());
    }
}

void TestDialogTemplate::iconControlShowsTheIcon()
{
    QDialog about;
    BuildDialog(DialogTemplate(IDD_ABOUTBOX), &about);
    QLabel* pIcon = nullptr;
    const auto labels = about.findChildren<QLabel*>();
    for (QLabel* pLabel : labels) {
        if (pLabel->text().isEmpty())
            pIcon = pLabel;
    }
    QVERIFY(pIcon != nullptr);
    const QPixmap pixmap = pIcon->pixmap();
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), pIcon->size());
    // Something was drawn, not just a transparent square.
    const QImage image = pixmap.toImage();
    QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0);
}

void TestDialogTemplate::unknownIdsGiveNothing()
{
    QVERIFY(FindDialogTemplate(4711) == nullptr);
    QWidget host;
    BuildDialog(DialogTemplate(4711), &host);
    QVERIFY(host.findChildren<QWidget*>().isEmpty());

    QWidget about;
    const CDialogControls controls = BuildDialog(DialogTemplate(IDD_ABOUTBOX), &about);
    QVERIFY(controls.Control<QWidget>(4711) == nullptr);
    QVERIFY(controls.Control<QWidget>(IDC_STATIC) == nullptr);  // id-less controls are not found by id
    QVERIFY(BuildDialog(DialogTemplate(IDD_ABOUTBOX), nullptr).Control<QWidget>(IDOK) == nullptr);
}

// A dialog binds each control to a member of the control's own type: an id the template does
// not hold, or a control of another type, leaves the member null and counts as a miss, so that
// the dialog's check after binding fails instead of a null pointer surfacing later.
void TestDialogTemplate::bindingChecksIdAndType_data()
{
    QTest::addColumn<int>("nControl");
    QTest::addColumn<QString>("strAs");
    QTest::addColumn<bool>("bBound");

    QTest::newRow("number edit as number edit") << int(IDC_EDIT_START) << "CNumEdit" << true;
    QTest::newRow("number edit as line edit") << int(IDC_EDIT_START) << "QLineEdit" << true;
    QTest::newRow("radio as radio") << int(IDC_END_ADDR) << "QRadioButton" << true;
    QTest::newRow("button as button") << int(IDC_DOWNLOAD) << "QPushButton" << true;
    QTest::newRow("label as label") << int(IDC_DOWNLOAD_NOTE) << "QLabel" << true;
    QTest::newRow("radio as push button") << int(IDC_END_ADDR) << "QPushButton" << false;
    QTest::newRow("push button as check box") << int(IDC_DOWNLOAD) << "QCheckBox" << false;
    QTest::newRow("line edit as number edit") << -2 << "CNumEdit" << false;  // the write bar's plain edit
    QTest::newRow("another dialog's control") << int(IDC_UPLOAD) << "QPushButton" << false;
    QTest::newRow("the firmware dialog's RAM radio") << int(IDC_RADIO_RAM) << "QRadioButton" << false;
    QTest::newRow("id-less label") << int(IDC_STATIC) << "QLabel" << false;
}

void TestDialogTemplate::bindingChecksIdAndType()
{
    QFETCH(int, nControl);
    QFETCH(QString, strAs);
    QFETCH(bool, bBound);

    QWidget host;
    // The download dialog, or the write bar for its plain address edit.
    const bool bWriteBar = nControl == -2;
    CDialogControls controls = BuildDialog(DialogTemplate(bWriteBar ? IDD_DRIVE_WRITE : IDD_DRIVE_DOWNLOAD), &host);
    if (bWriteBar)
        nControl = IDC_EDIT_ADDRESS;

    // One good binding first: a later miss must still show.
    QPushButton* pButton = nullptr;
    controls.Bind(bWriteBar ? IDC_WRITE : IDCANCEL, pButton);
    QVERIFY(pButton != nullptr);
    QVERIFY(controls.AllBound());

    QWidget* pBound = nullptr;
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
    QCOMPARE(controls.AllBound(), bBound);
    if (bBound)
        QCOMPARE(pBound->objectName(), QStringLiteral("ctl%1").arg(nControl));
}

// Captions and control texts are translated; empty texts and an icon's resource id are not.
void TestDialogTemplate::textsGoThroughTranslation()
{
    CMarkingTranslator translator{"Dialogs"};
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QDialog download;
    const CDialogControls controls = BuildDialog(DialogTemplate(IDD_DRIVE_DOWNLOAD), &download);
    QDialog about;
    BuildDialog(DialogTemplate(IDD_ABOUTBOX), &about);
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(download.windowTitle(), QStringLiteral("[Drive download]"));
    QCOMPARE(controls.Control<QPushButton>(IDC_DOWNLOAD)->text(), QStringLiteral("[Download]"));
    QCOMPARE(controls.Control<QRadioButton>(IDC_LENGTH)->text(), QStringLiteral("[Length]"));
    QVERIFY(controls.Control<QLineEdit>(IDC_EDIT_START)->text().isEmpty());
    QVERIFY(controls.Control<QLabel>(IDC_DOWNLOAD_NOTE)->text().isEmpty());
    bool bIcon = false;
    for (const QLabel* pLabel : about.findChildren<QLabel*>()) {
        if (pLabel->text().isEmpty())
            bIcon = !pLabel->pixmap().isNull();
    }
    QVERIFY(bIcon);
}

QTEST_MAIN(TestDialogTemplate)
#include "tst_DialogTemplate.moc"
