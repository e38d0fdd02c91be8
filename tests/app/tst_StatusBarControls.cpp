#include "app/AppPalette.h"
#include "app/BarGripper.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "app/StatusProgress.h"
#include "views/HexLinePainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimerEvent>

namespace {

// The timer's period elapsing, without waiting for it. The controls do not look at the id.
void FireTimer(QWidget* pWidget)
{
    QTimerEvent event(1);
    QCoreApplication::sendEvent(pWidget, &event);
}

QImage Grab(QWidget* pWidget)
{
    return pWidget->grab().toImage();
}

} // namespace

class TestStatusBarControls : public QObject
{
    Q_OBJECT

private slots:
    void errorShowsTextForItsPeriod();
    void secondCodeReplacesTheFirst();
    void unknownCodeKeepsTheOldText();
    void errorTimerActuallyEnds();
    void ledBlinksInBothStates();
    void ledDrawing();
    void progressSteps_data();
    void progressSteps();
    void progressResetAfterWrap();
    void darkPaletteStaysReadable();
    void ledEdgeIsSmooth();
    void textsCentredDownThePane_data();
    void textsCentredDownThePane();
    void darkMenuFramedAgainstTheView();
};

void TestStatusBarControls::errorShowsTextForItsPeriod()
{
    CStatusError pane;
    pane.resize(200, 20);
    const QColor buttonFace = pane.palette().color(QPalette::Button);
    QCOMPARE(Grab(&pane).pixelColor(100, 10), buttonFace);  // empty until the first code

    pane.ShowStatusCode(150);
    QVERIFY(pane.IsShowing());
    QCOMPARE(pane.Text(), QStringLiteral(" Usb error"));
    const QImage shown = Grab(&pane);
    QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(255, 0, 0));
    // White text somewhere in the top-left part of the pane.
    bool bWhite = false;
    for (int y = 0; y < shown.height() && !bWhite; ++y) {
        for (int x = 0; x < 80 && !bWhite; ++x)
            bWhite = shown.pixelColor(x, y) == QColor(255, 255, 255);
    }
    QVERIFY(bWhite);
    // The text starts at the left edge; its leading blank is the margin.
    QCOMPARE(shown.pixelColor(0, 0), QColor(255, 0, 0));

    FireTimer(&pane);
    QVERIFY(!pane.IsShowing());
    QCOMPARE(pane.Text(), QStringLiteral(" Usb error"));  // kept, but not shown
    const QImage hidden = Grab(&pane);
    QCOMPARE(hidden.pixelColor(5, 5), buttonFace);
    QCOMPARE(hidden.pixelColor(150, 15), buttonFace);
}

void TestStatusBarControls::secondCodeReplacesTheFirst()
{
    CStatusError pane;
    pane.ShowStatusCode(150);
    pane.ShowStatusCode(157);
    QCOMPARE(pane.Text(), QStringLiteral(" Invalid address"));
    QVERIFY(pane.IsShowing());
    FireTimer(&pane);
    QVERIFY(!pane.IsShowing());
    QCOMPARE(pane.Text(), QStringLiteral(" Invalid address"));
}

void TestStatusBarControls::unknownCodeKeepsTheOldText()
{
    CStatusError pane;
    pane.ShowStatusCode(4711);  // nothing ever shown: an empty red pane
    QVERIFY(pane.IsShowing());
    QVERIFY(pane.Text().isEmpty());
    pane.resize(100, 20);
    QCOMPARE(Grab(&pane).pixelColor(50, 10), QColor(255, 0, 0));

    pane.ShowStatusCode(151);
    FireTimer(&pane);
    pane.ShowStatusCode(4711);
    QCOMPARE(pane.Text(), QStringLiteral(" File error"));
    QVERIFY(pane.IsShowing());
}

void TestStatusBarControls::errorTimerActuallyEnds()
{
    // The real timer runs out by itself (polled, not slept).
    CStatusError pane;
    pane.ShowStatusCode(152);
    QTRY_VERIFY_WITH_TIMEOUT(!pane.IsShowing(), CStatusError::DISPLAY_MS + 2000);
    QCOMPARE(pane.Text(), QStringLiteral(" Invalid start address"));
}

void TestStatusBarControls::ledBlinksInBothStates()
{
    CStatusLed led;
    QVERIFY(!led.IsConnected());
    QVERIFY(!led.IsLit());
    QCOMPARE(led.LedColor(), QColor(150, 0, 0));
    FireTimer(&led);
    QCOMPARE(led.LedColor(), QColor(250, 0, 0));

    led.SetConnected(true);
    QCOMPARE(led.LedColor(), QColor(0, 250, 0));  // the phase carries over
    FireTimer(&led);
    QCOMPARE(led.LedColor(), QColor(0, 150, 0));
    FireTimer(&led);
    QCOMPARE(led.LedColor(), QColor(0, 250, 0));

    led.SetConnected(false);
    QCOMPARE(led.LedColor(), QColor(250, 0, 0));  // red at once

    // And the blink runs on its own.
    const bool bLit = led.IsLit();
    QTRY_VERIFY_WITH_TIMEOUT(led.IsLit() != bLit, CStatusLed::BLINK_MS + 2000);
}

void TestStatusBarControls::ledDrawing()
{
    CStatusLed led;
    led.resize(120, 20);
    const QColor buttonFace = led.palette().color(QPalette::Button);

    QImage image = Grab(&led);
    QCOMPARE(image.pixelColor(10, 10), QColor(150, 0, 0));  // the circle's centre
    QCOMPARE(image.pixelColor(0, 0), buttonFace);           // outside the circle
    QCOMPARE(image.pixelColor(20, 10), buttonFace);         // the circle ends at the height
    QCOMPARE(image.pixelColor(119, 19), buttonFace);
    // The caption is drawn in black (anti-aliased) right of the circle, starting 2 pixels down.
    int nDarkTop = -1;
    for (int y = 0; y < 20 && nDarkTop < 0; ++y) {
        for (int x = 22; x < 120 && nDarkTop < 0; ++x) {
            if (image.pixelColor(x, y).lightness() < 64)
                nDarkTop = y;
        }
    }
    QVERIFY(nDarkTop >= 2);
    QVERIFY(nDarkTop < 10);
    QCOMPARE(led.Caption(), QStringLiteral("Disconnected"));

    led.SetConnected(true);
    FireTimer(&led);
    image = Grab(&led);
    QCOMPARE(image.pixelColor(10, 10), QColor(0, 250, 0));
    QCOMPARE(led.Caption(), QStringLiteral("Connected"));
}

void TestStatusBarControls::progressSteps_data()
{
    QTest::addColumn<int>("nSteps");
    QTest::addColumn<int>("nValue");
    QTest::newRow("reset") << 0 << 0;
    QTest::newRow("one") << 1 << 10;
    QTest::newRow("nine") << 9 << 90;
    QTest::newRow("ten fill the bar") << 10 << 100;
    QTest::newRow("eleventh starts over") << 11 << 10;
    QTest::newRow("twenty full again") << 20 << 100;
    QTest::newRow("twenty-one") << 21 << 10;
}

void TestStatusBarControls::progressSteps()
{
    QFETCH(int, nSteps);
    QFETCH(int, nValue);
    CStatusProgress progress;
    progress.SetRange(0, 100);
    progress.SetPos(0);
    for (int i = 0; i < nSteps; ++i)
        progress.StepIt();
    QCOMPARE(progress.value(), nValue);
}

void TestStatusBarControls::progressResetAfterWrap()
{
    CStatusProgress progress;
    for (int i = 0; i < 13; ++i)
        progress.StepIt();
    progress.SetRange(0, 100);
    progress.SetPos(0);
    QCOMPARE(progress.value(), 0);
    for (int i = 0; i < 10; ++i)
        progress.StepIt();
    QCOMPARE(progress.value(), 100);
}

// With a dark palette the panes and the bar's gripper take its colours: light text and dots
// on the dark face, never black on dark grey.
void TestStatusBarControls::darkPaletteStaysReadable()
{
    const QString strStyle = QApplication::style()->name();
    const QPalette previous = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(DarkPalette());
    const QColor face = DarkPalette().color(QPalette::Button);
    QVERIFY(face.lightness() < 80);

    CStatusLed led;
    led.resize(120, 20);
    QImage image = Grab(&led);
    QCOMPARE(image.pixelColor(119, 19), face);
    int nBrightest = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 22; x < 120; ++x)
            nBrightest = qMax(nBrightest, image.pixelColor(x, y).lightness());
    }
    QVERIFY2(nBrightest - face.lightness() >= 100, qPrintable(QString::number(nBrightest)));

    CStatusError pane;
    pane.resize(200, 20);
    QCOMPARE(Grab(&pane).pixelColor(100, 10), face);  // empty: the bar's own face
    pane.ShowStatusCode(157);
    image = Grab(&pane);
    QCOMPARE(image.pixelColor(199, 19), QColor(255, 0, 0));  // white on red reads on any palette

    CBarGripper gripper;
    gripper.resize(8, 40);
    image = Grab(&gripper);
    const int nContrast = qAbs(image.pixelColor(3, 3).lightness() - image.pixelColor(0, 0).lightness());
    QVERIFY2(nContrast >= 60, qPrintable(QString::number(nContrast)));

    QApplication::setPalette(previous);
    QApplication::setStyle(QStyleFactory::create(strStyle));
}

// The circle's edge blends into the face: shades between the two, not a stepped outline of
// the LED's own colour.
void TestStatusBarControls::ledEdgeIsSmooth()
{
    CStatusLed led;
    led.resize(120, 20);
    const QImage image = Grab(&led);
    const QColor face = led.palette().color(QPalette::Button);
    const QColor lamp = led.LedColor();
    int nBlended = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QColor c = image.pixelColor(x, y);
            nBlended += c != face && c != lamp ? 1 : 0;
        }
    }
    QVERIFY2(nBlended >= 12, qPrintable(QString::number(nBlended)));
    QCOMPARE(image.pixelColor(10, 10), lamp);
}

// In a pane taller than the text, the text's ink sits in the middle, not at the top.
void TestStatusBarControls::textsCentredDownThePane_data()
{
    QTest::addColumn<bool>("bLed");
    QTest::newRow("LED caption") << true;
    QTest::newRow("status text") << false;
}

void TestStatusBarControls::textsCentredDownThePane()
{
    QFETCH(bool, bLed);
    CStatusLed led;
    CStatusError pane;
    QWidget* pWidget = bLed ? static_cast<QWidget*>(&led) : &pane;
    pane.ShowStatusCode(152);
    const int nHeight = 36;
    pWidget->resize(240, nHeight);
    const QImage image = Grab(pWidget);
    // The caption's dark ink right of the circle; the status text's white on red.
    const auto isInk = [bLed](const QColor& c) {
        return bLed ? c.lightness() < 100 : c.lightness() > 200 && c.green() > 150;
    };
    int nTop = -1;
    int nBottom = -1;
    for (int y = 0; y < nHeight; ++y) {
        for (int x = bLed ? nHeight + 2 : 0; x < image.width(); ++x) {
            if (isInk(image.pixelColor(x, y))) {
                nTop = nTop < 0 ? y : nTop;
                nBottom = y;
                break;
            }
        }
    }
    QVERIFY(nTop >= 0);
    // Ascent and descent differ, so the ink's middle is a little off the pane's.
    const int nInkMiddle = (nTop + nBottom) / 2;
    QVERIFY2(qAbs(nInkMiddle - nHeight / 2) <= 3,
             qPrintable(QStringLiteral("ink from %1 to %2 in %3").arg(nTop).arg(nBottom).arg(nHeight)));
}

// On the dark look a context menu's edge stands out from the view's dark base it opens over.
void TestStatusBarControls::darkMenuFramedAgainstTheView()
{
    const QString strStyle = QApplication::style()->name();
    const QPalette previous = QApplication::palette();
    QApplication::setStyle(CreateDarkStyle());
    QApplication::setPalette(DarkPalette());

    QMenu menu;
    menu.addAction(QStringLiteral("&Refresh"));
    menu.addAction(QStringLiteral("&Auto refresh"));
    const QImage image = menu.grab().toImage();
    const QColor viewBase = DarkPalette().color(QPalette::Base);
    for (const QPoint& pt : {QPoint(0, image.height() / 2), QPoint(image.width() - 1, image.height() / 2),
                             QPoint(image.width() / 2, 0), QPoint(image.width() / 2, image.height() - 1)}) {
        const double dContrast = ContrastRatio(image.pixelColor(pt), viewBase);
        QVERIFY2(dContrast >= 3.0, qPrintable(QStringLiteral("%1 at %2,%3").arg(dContrast).arg(pt.x()).arg(pt.y())));
    }

    QApplication::setPalette(previous);
    QApplication::setStyle(QStyleFactory::create(strStyle));
}

QTEST_MAIN(TestStatusBarControls)
#include "tst_StatusBarControls.moc"
