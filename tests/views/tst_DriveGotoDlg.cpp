// The goto dialog's own words: what the edit takes, and why an address was refused, in the
// dialog as well as in the status bar.

#include "tests/usb/LinkTestLogs.h"
#include "views/DriveGotoDlg.h"
#include "platform/NumEdit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

class TestDriveGotoDlg : public QObject
{
    Q_OBJECT

private slots:
    void labelSaysWhatToType();
    void refusedAddressIsExplained_data();
    void refusedAddressIsExplained();
};

void TestDriveGotoDlg::labelSaysWhatToType()
{
    CDriveGotoDlg dlg;
    QStringList texts;
    for (const QLabel* pLabel : dlg.findChildren<QLabel*>())
        texts << pLabel->text();
    QVERIFY2(texts.contains(QStringLiteral("Address (hex 0x\u2026, or decimal)")), qPrintable(texts.join('|')));
    QVERIFY(dlg.ErrorLine() != nullptr);
    QVERIFY(dlg.ErrorLine()->text().isEmpty());
    dlg.show();
    QVERIFY(!dlg.ErrorLine()->isVisible());  // no gap for a reason not given
    // A refusal: every control lies inside the dialog, the error line under the edit and
    // clear of the buttons, in an error colour.
    dlg.m_pEditAddress->setText(QStringLiteral("x"));
    dlg.GotoButton()->click();
    QVERIFY(dlg.ErrorLine()->isVisible());
    dlg.layout()->activate();
    const QRect rcDialog = dlg.rect();
    for (const QWidget* pChild : dlg.findChildren<QWidget*>()) {
        if (pChild->parentWidget() == &dlg)
            QVERIFY2(rcDialog.contains(pChild->geometry()), qPrintable(pChild->objectName()));
    }
    const QRect rcError = dlg.ErrorLine()->geometry();
    QVERIFY(!rcError.intersects(dlg.m_pEditAddress->geometry()));
    QVERIFY(rcError.top() >= dlg.m_pEditAddress->geometry().bottom());
    QCOMPARE(rcError.left(), dlg.m_pEditAddress->geometry().left());
    QVERIFY(dlg.ErrorLine()->palette().color(QPalette::WindowText) != dlg.palette().color(QPalette::WindowText));
    QVERIFY(!rcError.intersects(dlg.GotoButton()->geometry()));
    QVERIFY(!rcError.intersects(dlg.CancelButton()->geometry()));
    QVERIFY(QFontMetrics(dlg.ErrorLine()->font()).horizontalAdvance(QStringLiteral(" Invalid address")) <= rcError.width());
}

void TestDriveGotoDlg::refusedAddressIsExplained_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("malformed") << "0x80zz" << false;
    QTest::newRow("below the region") << "0x7FFF" << false;
    QTest::newRow("the region's end") << "0x10000" << false;
    QTest::newRow("hex inside") << "0x8100" << true;
    QTest::newRow("decimal inside") << "33024" << true;
}

void TestDriveGotoDlg::refusedAddressIsExplained()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const auto pLog = std::make_shared<CLinkReportLog>();
    CDriveGotoDlg dlg;
    dlg.m_pReporter = pLog;
    dlg.m_nMinAddress = 0x8000;
    dlg.m_nMaxAddress = 0x10000;
    dlg.show();
    dlg.m_pEditAddress->setText(text);
    dlg.GotoButton()->click();

    if (accepted) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(dlg.ErrorLine()->text().isEmpty());
        QVERIFY(pLog->Take().isEmpty());
    } else {
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.ErrorLine()->text(), QStringLiteral("Address must lie in 0x8000\u20130xFFFF"));
        // The status bar hears of it as before.
        QCOMPARE(pLog->Take(), (QVector<SLinkReport>{{SLinkReport::Error, 157}}));
        // Correcting the address takes the reason away; the next refusal brings it back.
        QTest::keyClicks(dlg.m_pEditAddress, QStringLiteral("0"));
        QVERIFY(dlg.ErrorLine()->text().isEmpty());
        QVERIFY(!dlg.ErrorLine()->isVisible());
        dlg.m_pEditAddress->setText(QStringLiteral("0x10000"));
        QTest::keyClick(dlg.m_pEditAddress, Qt::Key_Return);
        QCOMPARE(dlg.ErrorLine()->text(), QStringLiteral("Address must lie in 0x8000\u20130xFFFF"));
        QVERIFY(dlg.isVisible());
        // The hooks for a fuller reason: shown for the edit, cleared on demand.
        dlg.ShowFieldReason(dlg.m_pEditAddress, QStringLiteral("Address must lie in 0x8000-0xFFFF"));
        QCOMPARE(dlg.ErrorLine()->text(), QStringLiteral("Address must lie in 0x8000-0xFFFF"));
        dlg.ClearReasons();
        QVERIFY(!dlg.ErrorLine()->isVisible());
    }
}

QTEST_MAIN(TestDriveGotoDlg)
#include "tst_DriveGotoDlg.moc"
