// The hex view on the simulated adapter: what a paint reads and draws, and scrolling.

#include "HexViewFixture.h"

#include "drive/HexLineFormat.h"
#include "platform/RegisteredMessages.h"
#include "usb/SharedController.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

class CHexViewDisplayTest : public QObject, private CHexViewFixture
{
    Q_OBJECT

private slots:
    void init() { InitFixture(); }
    void cleanup() { CleanupFixture(); }

    void regionViews_data();
    void regionViews();
    void metricsAreWholeCharacterColumns();
    void paintReadsAndDrawsVisibleRows_data();
    void paintReadsAndDrawsVisibleRows();
    void usbFailureDuringPaint_data();
    void usbFailureDuringPaint();
    void scrollInputs_data();
    void scrollInputs();
};

void CHexViewDisplayTest::regionViews_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<std::uint32_t>("base");
    QTest::addColumn<std::uint32_t>("end");
    QTest::addColumn<std::uint32_t>("lines");
    QTest::newRow("ROM") << 132u << 0x80000u << 0xA0000u << 8192u;
    QTest::newRow("RAM internal") << 133u << 0x8000u << 0x10000u << 2048u;
    QTest::newRow("RAM external") << 134u << 0x400000u << 0x440000u << 16384u;
}

void CHexViewDisplayTest::regionViews()
{
    QFETCH(unsigned, id);
    QFETCH(std::uint32_t, base);
    QFETCH(std::uint32_t, end);
    QFETCH(std::uint32_t, lines);
    std::unique_ptr<CHexViewBase> pView(CreateRegionView(id, nullptr));
    QVERIFY(pView);
    const CHexViewLayout& layout = pView->Layout();
    QCOMPARE(layout.m_nBaseAddress, base);
    QCOMPARE(layout.m_nEndAddress, end);
    QCOMPARE(layout.m_nSize, end - base);
    QCOMPARE(layout.m_nLines, lines);
    QCOMPARE(layout.m_nTotalHeight, lines * layout.m_nLineHeight);
    QCOMPARE(layout.LineAddress(lines - 1), end - 16);
    QVERIFY(!pView->IsAutoRefresh());

    QCOMPARE(CreateRegionView(135, nullptr), nullptr);
}

void CHexViewDisplayTest::metricsAreWholeCharacterColumns()
{
    std::unique_ptr<CHexViewBase> pView(CreateRegionView(IDR_ROM_VIEW, nullptr));
    const QFontMetrics fm(pView->Font());
    QVERIFY(QFontInfo(pView->Font()).fixedPitch());
    const auto cw = std::uint32_t(fm.horizontalAdvance(QLatin1Char('0')));
    QVERIFY(cw > 0);
    const std::uint8_t zeros[16] = {};
    QCOMPARE(std::uint32_t(fm.horizontalAdvance(FormatLine(0, zeros))), 79 * cw);

    const CHexViewLayout& layout = pView->Layout();
    QCOMPARE(layout.m_nLineWidth, 79 * cw);
    QCOMPARE(layout.m_nDigitPairWidth, 2 * cw);
    QCOMPARE(layout.m_nByteStride, 3 * cw);
    QCOMPARE(layout.m_nHex1Left, 11 * cw);
    QCOMPARE(layout.m_nHex1Right, 35 * cw);
    QCOMPARE(layout.m_nHex2Left, 37 * cw);
    QCOMPARE(layout.m_nHex2Right, 61 * cw);
    QCOMPARE(layout.m_nTextLeft, 63 * cw);
    QCOMPARE(layout.m_nCharWidth, cw);
    QCOMPARE(layout.m_nLineHeight, std::uint32_t(fm.height()));
}

void CHexViewDisplayTest::paintReadsAndDrawsVisibleRows_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("link");     // "open", "closed" or "none" (no controller at all)
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<int>("extraPixels");  // below ten whole lines
    QTest::newRow("RAM, whole lines") << 133u << "open" << false << 0;
    QTest::newRow("RAM, partly visible bottom row") << 133u << "open" << false << 5;
    QTest::newRow("ROM, scrolled to the end") << 132u << "open" << true << 5;
    QTest::newRow("closed: nothing read, no traffic") << 133u << "closed" << false << 5;
    QTest::newRow("closed, scrolled to the end") << 134u << "closed" << true << 0;
    QTest::newRow("no controller") << 132u << "none" << false << 0;
}

void CHexViewDisplayTest::paintReadsAndDrawsVisibleRows()
{
    QFETCH(unsigned, id);
    QFETCH(QString, link);
    QFETCH(bool, atEnd);
    QFETCH(int, extraPixels);
    const bool open = link == "open";

    QVERIFY(MakeView(id));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.m_nLineHeight);
    SetViewportHeight(10 * lh + extraPixels);
    QCOMPARE(layout.PageLines(), 10u);
    if (atEnd)
        m_pView->verticalScrollBar()->setSliderPosition(m_pView->verticalScrollBar()->maximum());
    m_pView->clearFocus();  // no caret in the picture
    if (link == "closed")
        g_pUsbController.Get()->Close();
    else if (link == "none")
        g_pUsbController.Reset();
    Settle();
    m_pAdapter->ClearLog();

    const QImage image = m_pView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const std::uint32_t nFirst = layout.FirstLine();
    const std::uint32_t nRows = std::uint32_t(m_pView->viewport()->height() / lh) + 1;
    QCOMPARE(nFirst + layout.PageLines() == layout.m_nLines, atEnd);
    const auto commands = m_pAdapter->Commands();
    if (open) {
        QCOMPARE(commands.size(), std::size_t(3));
        QCOMPARE(commands[0].nCode, 1000u);
        QCOMPARE(commands[0].nParam[0], 0x82BEu);
        QCOMPARE(commands[0].nParam[1], 0x41u);
        QCOMPARE(commands[1].nCode, 1000u);
        QCOMPARE(commands[1].nParam[0], 0x82B6u);
        QCOMPARE(commands[2].nCode, 1001u);
        QCOMPARE(commands[2].nParam[0], layout.LineAddress(nFirst));
        QCOMPARE(commands[2].nParam[1], nRows * 16);
    } else {
        QCOMPARE(commands.size(), std::size_t(0));
    }
    QVERIFY(m_pLog->m_messages.isEmpty());

    // The picture: the lines as the drive holds them ("??" and blank text when nothing could
    // be read), rows past the region's end blank.
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(m_pView->Font());
        painter.setPen(Qt::black);
        for (std::uint32_t i = 0; i < nRows && nFirst + i < layout.m_nLines; ++i) {
            const std::uint32_t nAddress = layout.LineAddress(nFirst + i);
            std::vector<std::uint8_t> bytes(16, 0);
            if (open)
                bytes = m_pAdapter->DriveBytes(nAddress, 16);
            painter.drawText(0, int(i) * lh + painter.fontMetrics().ascent(),
                             FormatLine(nAddress, bytes.data(), open ? 16 : 0));
        }
    }
    QCOMPARE(image, expected);
}

void CHexViewDisplayTest::usbFailureDuringPaint_data()
{
    // Transfers of a paint: two preamble writes, then a command and its data per block of 4096
    // bytes (256 lines).
    QTest::addColumn<int>("lines");  // whole lines in the window
    QTest::addColumn<std::uint32_t>("failingTransfer");
    QTest::addColumn<int>("linesRead");
    QTest::newRow("first preamble write") << 10 << 1u << 0;
    QTest::newRow("read command") << 10 << 3u << 0;
    QTest::newRow("read data") << 10 << 4u << 0;
    QTest::newRow("tall window, second block's command") << 300 << 5u << 256;
    QTest::newRow("tall window, second block's data") << 300 << 6u << 256;
}

void CHexViewDisplayTest::usbFailureDuringPaint()
{
    QFETCH(int, lines);
    QFETCH(std::uint32_t, failingTransfer);
    QFETCH(int, linesRead);
    QVERIFY(MakeView());
    const int lh = int(m_pView->Layout().m_nLineHeight);
    SetViewportHeight(lines * lh);
    QCOMPARE(m_pView->viewport()->height(), lines * lh);
    m_pView->clearFocus();
    Settle();
    const UsbControllerPtr pController = g_pUsbController.Get();

    m_pBus->ArmFault(ESimFault::Fail, failingTransfer);
    const QImage image = m_pView->viewport()->grab().toImage();
    QVERIFY(m_pLog->m_messages.isEmpty());  // posted, not yet delivered
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QVERIFY(!pController->IsOpen());

    // The paint went on: every row carries its address; the bytes of the blocks read before
    // the failure show their values, every other byte "??" and a blank.
    const std::vector<std::uint8_t> bytes = m_pAdapter->DriveBytes(RAM_BASE, std::uint32_t(lines + 1) * 16);
    const auto picture = [&](int nLinesRead) {
        QImage expected(image.size(), image.format());
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.setFont(m_pView->Font());
        for (int i = 0; i * lh < image.height(); ++i)
            painter.drawText(0, i * lh + painter.fontMetrics().ascent(),
                             FormatLine(RAM_BASE + 16 * i, bytes.data() + 16 * i, i < nLinesRead ? 16 : 0));
        return expected;
    };
    QCOMPARE(image, picture(linesRead));

    // Later paints stay silent and read nothing, so no byte shows a value any more.
    m_pAdapter->ClearLog();
    const QImage again = m_pView->viewport()->grab().toImage();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
    QCOMPARE(m_pLog->m_messages.size(), 2);
    QCOMPARE(again, picture(0));
}

void CHexViewDisplayTest::scrollInputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("startLines");   // vertical start position in lines; -1 the end
    QTest::addColumn<bool>("repaint");
    QTest::addColumn<int>("expectedY");    // pixels; -1 the end
    QTest::addColumn<int>("expectedX");

    QTest::newRow("line down") << "v+line" << 0 << true << 16 << 0;
    QTest::newRow("line up at the top still repaints") << "v-line" << 0 << true << 0 << 0;
    QTest::newRow("line down at the end still repaints") << "v+line" << -1 << true << -1 << 0;
    QTest::newRow("page down") << "v+page" << 0 << true << 10 * 16 << 0;
    QTest::newRow("thumb track") << "v-track" << 0 << true << 37 << 0;
    QTest::newRow("top: ignored") << "v-top" << 20 << false << 20 * 16 << 0;
    QTest::newRow("bottom: ignored") << "v-bottom" << 20 << false << 20 * 16 << 0;
    QTest::newRow("wheel notch down") << "wheel-down" << 0 << true << 120 << 0;
    QTest::newRow("wheel notch up at the top") << "wheel-up" << 0 << true << 0 << 0;
    QTest::newRow("line right: one pixel") << "h+line" << 0 << true << 0 << 1;
    QTest::newRow("page right: one byte column") << "h+page" << 0 << true << 0 << 24;
    QTest::newRow("right, bottom: ignored") << "h-bottom" << 0 << false << 0 << 0;
}

void CHexViewDisplayTest::scrollInputs()
{
    QFETCH(QString, input);
    QFETCH(int, startLines);
    QFETCH(bool, repaint);
    QFETCH(int, expectedY);
    QFETCH(int, expectedX);

    // Narrow enough for a horizontal scroll bar.
    QVERIFY(MakeView(IDR_RAM_INTERNAL_VIEW, 400));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.m_nLineHeight);
    SetViewportHeight(10 * lh);
    QVERIFY(m_pView->horizontalScrollBar()->isVisible());
    QScrollBar* pVert = m_pView->verticalScrollBar();
    QScrollBar* pHorz = m_pView->horizontalScrollBar();
    pVert->setSliderPosition(startLines < 0 ? pVert->maximum() : startLines * lh);
    const int nEnd = int(layout.VerticalLimit());
    QCOMPARE(layout.m_nScrollY, startLines < 0 ? nEnd : startLines * lh);
    // Line-height dependent expectations are written for 16 px and scaled.
    const auto scaled = [lh](int n) { return n % 16 == 0 ? n / 16 * lh : n; };
    Settle();
    m_pAdapter->ClearLog();

    if (input == "v+line")
        pVert->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (input == "v-line")
        pVert->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (input == "v+page")
        pVert->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (input == "v-track")
        pVert->setSliderPosition(37);
    else if (input == "v-top")
        pVert->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (input == "v-bottom")
        pVert->triggerAction(QAbstractSlider::SliderToMaximum);
    else if (input == "h+line")
        pHorz->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (input == "h+page")
        pHorz->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (input == "h-bottom")
        pHorz->triggerAction(QAbstractSlider::SliderToMaximum);
    else if (input.startsWith("wheel")) {
        const QPoint pt(50, 50);
        QWheelEvent wheel(pt, m_pView->viewport()->mapToGlobal(pt), QPoint(),
                          QPoint(0, input == "wheel-down" ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_pView->viewport(), &wheel);
    }

    const int nWantY = expectedY < 0 ? nEnd : (input == "v-track" || input.startsWith("wheel")) ? expectedY : scaled(expectedY);
    const int nWantX = input == "h+page" ? int(layout.m_nByteStride) : expectedX;
    QCOMPARE(layout.m_nScrollY, nWantY);
    QCOMPARE(layout.m_nScrollX, nWantX);
    QCOMPARE(pVert->value(), nWantY);
    QCOMPARE(pHorz->value(), nWantX);
    if (repaint) {
        QTRY_COMPARE(Reads(), 1);
        QCOMPARE(m_pAdapter->Commands().back().nParam[0], layout.LineAddress(layout.FirstLine()));
    } else {
        Settle();
        QCOMPARE(Reads(), 0);
    }
}

QTEST_MAIN(CHexViewDisplayTest)
#include "tst_HexViewDisplay.moc"
