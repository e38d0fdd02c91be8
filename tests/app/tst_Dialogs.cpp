// Every dialog is built with layouts: its controls keep their texts and its buttons sit in a
// button box. The About box names the versions the program
// runs on and where its documentation is.

#include "app/AboutDlg.h"
#include "app/NewTypeDlg.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "platform/AppSettings.h"
#include "platform/NumEdit.h"
#include "res/Version.h"
#include "tests/platform/MarkingTranslator.h"
#include "usb/UsbFirmwareDlg.h"
#include "views/DriveGotoDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <libusb.h>

#include <memory>

namespace {

// The name is one of those in the "dialog" column of controlsInLayouts_data, compared exactly and
// with case. An unknown name gives null, which controlsInLayouts turns into a failed check. The
// caller owns the dialog, so each row gets a fresh one that dies with it.
std::unique_ptr<QDialog> MakeDialog(const QString& strName)
{
    if (strName == QLatin1String("download"))
        return std::make_unique<CDriveDownloadDlg>(nullptr, CDriveLink());
    if (strName == QLatin1String("upload"))
        return std::make_unique<CDriveUploadDlg>(nullptr, CDriveLink());
    if (strName == QLatin1String("goto"))
        return std::make_unique<CDriveGotoDlg>();
    if (strName == QLatin1String("firmware"))
        return std::make_unique<CUsbFirmwareDlg>();
    if (strName == QLatin1String("about"))
        return std::make_unique<CAboutDlg>();
    if (strName == QLatin1String("new"))
        return std::make_unique<CNewTypeDlg>(QStringList{QStringLiteral("ROM"), QStringLiteral("RAM")});
    return nullptr;
}

// A dialog's control by the accessor's name in the table.
QWidget* Control(QDialog* pDialog, const QString& strName)
{
    // The cast to the shared base serves both transfer dialogs. A name that matches nothing here
    // falls through instead of returning, which is how "verify" on an upload dialog reaches the
    // next block.
    if (auto* pTransfer = qobject_cast<CTransferDlgBase*>(pDialog)) {
        if (strName == QLatin1String("start"))
            return pTransfer->StartEdit();
        if (strName == QLatin1String("end"))
            return pTransfer->EndEdit();
        if (strName == QLatin1String("length"))
            return pTransfer->LengthEdit();
        if (strName == QLatin1String("endRadio"))
            return pTransfer->EndAddrRadio();
        if (strName == QLatin1String("lengthRadio"))
            return pTransfer->LengthRadio();
        if (strName == QLatin1String("action"))
            return pTransfer->ActionButton();
        if (strName == QLatin1String("cancel"))
            return pTransfer->CancelButton();
    }
    if (auto* pUpload = qobject_cast<CDriveUploadDlg*>(pDialog)) {
        if (strName == QLatin1String("fileLengthRadio"))
            return pUpload->FileLengthRadio();
        if (strName == QLatin1String("verify"))
            return pUpload->VerifyCheck();
    }
    if (auto* pGoto = qobject_cast<CDriveGotoDlg*>(pDialog)) {
        if (strName == QLatin1String("address"))
            return pGoto->m_pEditAddress;
        if (strName == QLatin1String("goto"))
            return pGoto->GotoButton();
        if (strName == QLatin1String("cancel"))
            return pGoto->CancelButton();
    }
    if (auto* pFirmware = qobject_cast<CUsbFirmwareDlg*>(pDialog)) {
        // The accessors are called anew on each lookup, so the pointers are those of this very
        // dialog, which keeps owning the controls.
        const std::pair<const char*, QWidget*> controls[] = {
            {"flash", pFirmware->FlashRadio()},         {"ram", pFirmware->RamRadio()},
            {"firmware", pFirmware->FirmwareButton()}, {"execute", pFirmware->ExecuteButton()},
            {"reset", pFirmware->ResetButton()},       {"cancel", pFirmware->CancelButton()},
        };
        for (const auto& [pszName, pControl] : controls) {
            if (strName == QLatin1String(pszName))
                return pControl;
        }
    }
    if (auto* pAbout = qobject_cast<CAboutDlg*>(pDialog)) {
        if (strName == QLatin1String("ok"))
            return pAbout->OkButton();
    }
    // Found by its type rather than by an accessor: the first list widget at any depth, or null
    // when the dialog has none.
    if (strName == QLatin1String("list"))
        return pDialog->findChild<QListWidget*>();
    return nullptr;
}

// Push buttons, radio buttons and check boxes share QAbstractButton, so one cast covers them.
// Anything else, such as an edit or the list, gives an empty string whatever it holds. An empty
// "text" column therefore says nothing about an edit's contents.
QString ControlText(const QWidget* pControl)
{
    if (auto* pButton = qobject_cast<const QAbstractButton*>(pControl))
        return pButton->text();
    return {};
}

} // namespace

// Qt Test runs initTestCase first, then the other private slots in turn. controlsInLayouts runs
// once for each row that its _data slot adds.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsInLayouts_data();
    void controlsInLayouts();
    void aboutNamesVersionsAndDocs();
    void textsGoThroughTranslation();

private:
    // The folder is deleted with the test object, so it outlasts all the dialogs the tests build.
    QTemporaryDir m_config;
};

void TestDialogs::initTestCase()
{
    // The upload dialog reads its "Verify" box from the settings: not the user's.
    QVERIFY(m_config.isValid());
    // Has to be set before the first dialog is built, hence here and not in a single test.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestDialogs::controlsInLayouts_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("place");  // "buttons": in the button box; "form": in the dialog's form

    QTest::newRow("download start") << "download" << "Drive download" << "start" << "" << "form";
    QTest::newRow("download end radio") << "download" << "Drive download" << "endRadio" << "End addr" << "form";
    QTest::newRow("download length") << "download" << "Drive download" << "length" << "" << "form";
    QTest::newRow("download Download") << "download" << "Drive download" << "action" << "Download" << "buttons";
    QTest::newRow("download Cancel") << "download" << "Drive download" << "cancel" << "Cancel" << "buttons";
    QTest::newRow("upload length radio") << "upload" << "Drive upload" << "lengthRadio" << "Length" << "form";
    QTest::newRow("upload file length") << "upload" << "Drive upload" << "fileLengthRadio" << "File length" << "form";
    QTest::newRow("upload Verify with the range") << "upload" << "Drive upload" << "verify" << "Verify" << "form";
    QTest::newRow("upload Upload") << "upload" << "Drive upload" << "action" << "Upload" << "buttons";
    QTest::newRow("goto address") << "goto" << "Drive goto" << "address" << "" << "form";
    QTest::newRow("goto Goto") << "goto" << "Drive goto" << "goto" << "Goto" << "buttons";
    QTest::newRow("goto Cancel") << "goto" << "Drive goto" << "cancel" << "Cancel" << "buttons";
    QTest::newRow("firmware Flash") << "firmware" << "Usb firmware" << "flash" << "Flash" << "form";
    QTest::newRow("firmware RAM") << "firmware" << "Usb firmware" << "ram" << "RAM" << "form";
    QTest::newRow("firmware Firmware") << "firmware" << "Usb firmware" << "firmware" << "Firmware" << "buttons";
    QTest::newRow("firmware Execute") << "firmware" << "Usb firmware" << "execute" << "Execute" << "buttons";
    QTest::newRow("firmware Reset") << "firmware" << "Usb firmware" << "reset" << "Reset" << "buttons";
    QTest::newRow("firmware Cancel") << "firmware" << "Usb firmware" << "cancel" << "Cancel" << "buttons";
    QTest::newRow("about OK") << "about" << "About Palomir" << "ok" << "OK" << "buttons";
    // The empty place skips both the button box and the form check, but the dialog must still have
    // a button box.
    QTest::newRow("new window list") << "new" << "New" << "list" << "" << "";
}

void TestDialogs::controlsInLayouts()
{
    QFETCH(QString, dialog);
    QFETCH(QString, caption);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, place);

    // Held by a smart pointer because a failing check returns from the function at once, and the
    // dialog must be freed then too.
    const std::unique_ptr<QDialog> pDialog = MakeDialog(dialog);
    QVERIFY(pDialog != nullptr);
    QCOMPARE(pDialog->windowTitle(), caption);
    QVERIFY(pDialog->layout() != nullptr);
    QWidget* pControl = Control(pDialog.get(), control);
    QVERIFY(pControl != nullptr);
    // The raw text is compared, so a mnemonic counts: "&Cancel" would not equal "Cancel".
    QCOMPARE(ControlText(pControl), text);

    pDialog->show();
    // The layout gives the controls their final places when the dialog is shown, so everything
    // measured below has to wait for this.
    QVERIFY(QTest::qWaitForWindowExposed(pDialog.get()));
    QVERIFY(pControl->isVisible());
    // A control's own position is relative to its parent, which may be the button box. A button at
    // (10, 0) in a box at (0, 100) maps to (10, 100) in the dialog.
    const QRect rcControl(pControl->mapTo(pDialog.get(), QPoint(0, 0)), pControl->size());
    QVERIFY(pDialog->rect().contains(rcControl));
    // Laid out at its size hint's height at least: nothing squeezed or cut.
    QVERIFY(pControl->height() >= pControl->minimumSizeHint().height());

    auto* pBox = pDialog->findChild<QDialogButtonBox*>();
    QVERIFY(pBox != nullptr);
    if (place == QLatin1String("buttons")) {
        QCOMPARE(pControl->parentWidget(), pBox);
    } else if (place == QLatin1String("form")) {
        // In a form layout, above the buttons.
        bool bInForm = false;
        for (const QFormLayout* pForm : pDialog->findChildren<QFormLayout*>()) {
            int nRow = -1;
            QFormLayout::ItemRole role;
            // Finds only widgets that are direct items of the form and sets the row to -1
            // otherwise. The role is required by the call but not used.
            pForm->getWidgetPosition(pControl, &nRow, &role);
            bool bInSub = false;
            // Runs only when the control is no direct item. It then looks one level down, in
            // layouts that fill a cell of the form, such as several controls sharing a row.
            for (int i = 0; i < pForm->count() && nRow < 0; ++i) {
                if (QLayout* pSub = pForm->itemAt(i)->layout())
                    bInSub = bInSub || pSub->indexOf(pControl) >= 0;
            }
            // One form holding the control is enough, so a miss in a later form must not undo an
            // earlier hit.
            bInForm = bInForm || nRow >= 0 || bInSub;
        }
        QVERIFY(bInForm);
        // QRect's bottom is the last row inside it: a control at y 10, 20 high, ends at 29 and
        // passes with the box at 30. The box's geometry is relative to its parent, so the
        // comparison relies on the box sitting directly in the dialog.
        QVERIFY(rcControl.bottom() < pBox->geometry().top());
    }
}

void TestDialogs::aboutNamesVersionsAndDocs()
{
    CAboutDlg dlg;
    QVERIFY(dlg.OkButton()->isDefault());
    QStringList texts;
    for (const QLabel* pLabel : dlg.findChildren<QLabel*>())
        texts << pLabel->text();
    // Joined only for the failure message. The check itself needs one label whose whole text
    // matches.
    const QString strAll = texts.join(QLatin1Char('\n'));
    QVERIFY2(texts.contains(QStringLiteral("Palomir Version " PALOMIR_VERSION)), qPrintable(strAll));

    // The libusb asked directly, not through the program's own wording.
    const libusb_version* pUsb = libusb_get_version();
    // qVersion() below likewise reports the Qt library loaded at run time, not the one compiled
    // against.
    const QString strUsb = QStringLiteral("libusb %1.%2.%3").arg(pUsb->major).arg(pUsb->minor).arg(pUsb->micro);
    const QString strDetails = dlg.DetailsLabel()->text();
    for (const QString& strExpected : {QStringLiteral("Qt ") + QLatin1String(qVersion()), strUsb,
                                       QStringLiteral("palomir(1)"), QStringLiteral("palomir-cli(1)"),
                                       QStringLiteral("/usr/share/doc/palomir/README.md")})
        QVERIFY2(strDetails.contains(strExpected), qPrintable(strExpected + QStringLiteral(" not in: ") + strDetails));
    QVERIFY(dlg.DetailsLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Captions and control texts go through the translation context "Dialogs", as they did when
// the dialogs were templates.
void TestDialogs::textsGoThroughTranslation()
{
    // The expected texts below show its mark: a translated text comes back in square brackets.
    CMarkingTranslator translator{"Dialogs"};
    // Must come before the dialogs are built, since their constructors set the texts.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    CDriveUploadDlg upload(nullptr, CDriveLink());
    CUsbFirmwareDlg firmware;
    CAboutDlg about;
    // The checks below need the controls to keep their marked texts after the translator is gone.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(upload.windowTitle(), QStringLiteral("[Drive upload]"));
    QCOMPARE(upload.ActionButton()->text(), QStringLiteral("[Upload]"));
    QCOMPARE(upload.FileLengthRadio()->text(), QStringLiteral("[File length]"));
    QCOMPARE(upload.VerifyCheck()->text(), QStringLiteral("[Verify]"));
    QCOMPARE(firmware.ResetButton()->text(), QStringLiteral("[Reset]"));
    QCOMPARE(about.OkButton()->text(), QStringLiteral("[OK]"));
    // A control without text must stay empty and not come out as "[]".
    QVERIFY(upload.StartEdit()->text().isEmpty());
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
