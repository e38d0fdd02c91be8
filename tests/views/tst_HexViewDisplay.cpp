// The hex view on the simulated adapter: what a paint reads and draws, and scrolling.

#include "HexViewFixture.h"

#include "app/AppPalette.h"
#include "drive/HexLineFormat.h"
#include "usb/SharedController.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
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
    void changedBytesStandOut();
    void changedTintContrast();
    void differsTintContrast();
    void ownWriteIsNotMarked();
    void headerStaysWhileScrolling();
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
    QCOMPARE(layout.BaseAddress(), base);
    QCOMPARE(layout.EndAddress(), end);
    QCOMPARE(layout.Size(), end - base);
    QCOMPARE(layout.Lines(), lines);
    QCOMPARE(layout.TotalHeight(), lines * layout.LineHeight());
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
    QCOMPARE(layout.Metrics().nLineWidth, 79 * cw);
    QCOMPARE(layout.Metrics().nDigitPairWidth, 2 * cw);
    QCOMPARE(layout.Metrics().nByteStride, 3 * cw);
    QCOMPARE(layout.Metrics().nHex1Left, 11 * cw);
    QCOMPARE(layout.Metrics().nHex1Right, 35 * cw);
    QCOMPARE(layout.Metrics().nHex2Left, 37 * cw);
    QCOMPARE(layout.Metrics().nHex2Right, 61 * cw);
    QCOMPARE(layout.Metrics().nTextLeft, 63 * cw);
    QCOMPARE(layout.Metrics().nCharWidth, cw);
    QCOMPARE(layout.Metrics().nMarginLeft, cw);
    QCOMPARE(layout.LineHeight(), std::uint32_t(fm.height()));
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
    const int lh = int(layout.LineHeight());
    SetViewportHeight(10 * lh + extraPixels);
    QCOMPARE(layout.PageLines(), 10u);
    if (atEnd)
        m_pView->verticalScrollBar()->setSliderPosition(m_pView->verticalScrollBar()->maximum());
    m_pView->clearFocus();  // no caret in the picture
    if (link == "closed")
        m_pLink->Get()->Close();
    else if (link == "none")
        m_pLink->Reset();
    Settle();
    m_pAdapter->ClearLog();

    const QImage image = Grab();

    const std::uint32_t nFirst = layout.FirstLine();
    const std::uint32_t nRows = std::uint32_t(m_pView->viewport()->height() / lh) + 1;
    QCOMPARE(nFirst + layout.PageLines() == layout.Lines(), atEnd);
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
    std::vector<SExpectedRow> rows;
    for (std::uint32_t i = 0; i < nRows && nFirst + i < layout.Lines(); ++i) {
        const std::uint32_t nAddress = layout.LineAddress(nFirst + i);
        rows.push_back({nAddress, open ? m_pAdapter->DriveBytes(nAddress, 16) : std::vector<std::uint8_t>(),
                        open ? 16 : 0});
    }
    QCOMPARE(image, ExpectedRows(image.size(), rows));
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
    const int lh = int(m_pView->Layout().LineHeight());
    SetViewportHeight(lines * lh);
    QCOMPARE(m_pView->viewport()->height(), lines * lh);
    m_pView->clearFocus();
    Settle();
    const UsbControllerPtr pController = m_pLink->Get();

    m_pBus->ArmFault(ESimFault::Fail, failingTransfer);
    const QImage image = Grab();
    QVERIFY(m_pLog->m_messages.isEmpty());  // posted, not yet delivered
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QVERIFY(!pController->IsOpen());

    // The paint went on: every row carries its address; the bytes of the blocks read before
    // the failure show their values, every other byte "??" and a blank.
    const std::vector<std::uint8_t> bytes = m_pAdapter->DriveBytes(RAM_BASE, std::uint32_t(lines + 1) * 16);
    const auto picture = [&](int nLinesRead) {
        std::vector<SExpectedRow> rows;
        for (int i = 0; i * lh < image.height(); ++i)
            rows.push_back({RAM_BASE + 16 * std::uint32_t(i),
                            std::vector<std::uint8_t>(bytes.begin() + 16 * i, bytes.begin() + 16 * i + 16),
                            i < nLinesRead ? 16 : 0});
        return ExpectedRows(image.size(), rows);
    };
    QCOMPARE(image, picture(linesRead));
    // Bytes not read are muted at a glance: no pixel of their cells in the text colour, which
    // the bytes read do have.
    const SHexColors colors = Colors();
    QCOMPARE(CountColor(image, HexCell(linesRead, 0), colors.text), 0);
    QVERIFY(CountColor(image, HexCell(linesRead, 0), colors.muted) > 0);
    if (linesRead > 0)
        QVERIFY(CountColor(image, HexCell(0, 1), colors.text) > 0);

    // Later paints stay silent and read nothing, so no byte shows a value any more.
    m_pAdapter->ClearLog();
    const QImage again = Grab();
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
    QTest::addColumn<int>("expectedX");    // pixels; -2 a character, -3 the page, -4 the end

    QTest::newRow("line down") << "v+line" << 0 << true << 16 << 0;
    QTest::newRow("line up at the top still repaints") << "v-line" << 0 << true << 0 << 0;
    QTest::newRow("line down at the end still repaints") << "v+line" << -1 << true << -1 << 0;
    QTest::newRow("page down") << "v+page" << 0 << true << 10 * 16 << 0;
    QTest::newRow("thumb track") << "v-track" << 0 << true << 37 << 0;
    QTest::newRow("top") << "v-top" << 20 << true << 0 << 0;
    QTest::newRow("bottom") << "v-bottom" << 20 << true << -1 << 0;
    QTest::newRow("scroll here") << "v-here" << 0 << true << 53 << 0;
    QTest::newRow("wheel notch down") << "wheel-down" << 0 << true << 120 << 0;
    QTest::newRow("wheel notch up at the top") << "wheel-up" << 0 << true << 0 << 0;
    QTest::newRow("line right: one character") << "h+line" << 0 << true << 0 << -2;
    QTest::newRow("page right: the width in sight") << "h+page" << 0 << true << 0 << -3;
    QTest::newRow("right end") << "h-bottom" << 0 << true << 0 << -4;
    QTest::newRow("left end") << "h-top" << 0 << true << 0 << 0;
}

void CHexViewDisplayTest::scrollInputs()
{
    QFETCH(QString, input);
    QFETCH(int, startLines);
    QFETCH(bool, repaint);
    QFETCH(int, expectedY);
    QFETCH(int, expectedX);

    // Narrow enough for a horizontal scroll bar that scrolls more than a page.
    QVERIFY(MakeView(IDR_RAM_INTERNAL_VIEW, 300));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.LineHeight());
    SetViewportHeight(10 * lh);
    QVERIFY(m_pView->horizontalScrollBar()->isVisible());
    QVERIFY(layout.HorizontalLimit() > layout.PageWidth());
    QScrollBar* pVert = m_pView->verticalScrollBar();
    QScrollBar* pHorz = m_pView->horizontalScrollBar();
    pVert->setSliderPosition(startLines < 0 ? pVert->maximum() : startLines * lh);
    const int nEnd = int(layout.VerticalLimit());
    QCOMPARE(layout.ScrollY(), startLines < 0 ? nEnd : startLines * lh);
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
    else if (input == "v-here")
        pVert->setValue(53);  // what "Scroll here" of the bar's own menu does
    else if (input == "h+line")
        pHorz->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (input == "h+page")
        pHorz->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (input == "h-bottom")
        pHorz->triggerAction(QAbstractSlider::SliderToMaximum);
    else if (input == "h-top") {
        pHorz->setSliderPosition(pHorz->maximum());
        QVERIFY(layout.ScrollX() > 0);
        Settle();
        m_pAdapter->ClearLog();
        pHorz->triggerAction(QAbstractSlider::SliderToMinimum);
    }
    else if (input.startsWith("wheel")) {
        const QPoint pt(50, 50);
        QWheelEvent wheel(pt, m_pView->viewport()->mapToGlobal(pt), QPoint(),
                          QPoint(0, input == "wheel-down" ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_pView->viewport(), &wheel);
    }

    const int nWantY = expectedY < 0                                                                  ? nEnd
                       : (input == "v-track" || input == "v-here" || input.startsWith("wheel")) ? expectedY
                                                                                                 : scaled(expectedY);
    const int nWantX = expectedX == -2   ? int(layout.Metrics().nCharWidth)
                       : expectedX == -3 ? int(layout.PageWidth())
                       : expectedX == -4 ? int(layout.HorizontalLimit())
                                         : expectedX;
    QCOMPARE(layout.ScrollY(), nWantY);
    QCOMPARE(layout.ScrollX(), nWantX);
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

// A byte the drive changed between two repaints is marked in both columns until a repaint
// reads it unchanged; bytes scrolled into view are not marked.
void CHexViewDisplayTest::changedBytesStandOut()
{
    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.LineHeight());
    SetViewportHeight(10 * lh);
    m_pView->clearFocus();
    Settle();
    const SHexColors colors = Colors();
    // (byte, row) of each marked byte; a cell marked in one column only, or only in part,
    // counts as (-1, -1).
    const auto markedCells = [&](const QImage& image) {
        QList<QPoint> cells;
        for (int row = 0; row < 10; ++row) {
            for (int b = 0; b < 16; ++b) {
                const QRect rcHex = HexCell(row, b);
                const QRect rcChar = CharCell(row, b);
                const int nHex = CountColor(image, rcHex, colors.changed);
                const int nChar = CountColor(image, rcChar, colors.changed);
                if (nHex == 0 && nChar == 0)
                    continue;
                // Glyphs cover part of a marked cell, never most of it.
                const bool bWhole = 2 * nHex > rcHex.width() * rcHex.height()
                                    && 2 * nChar > rcChar.width() * rcChar.height();
                cells << (bWhole ? QPoint(b, row) : QPoint(-1, -1));
            }
        }
        return cells;
    };

    QVERIFY(markedCells(Grab()).isEmpty());  // nothing changed yet
    // The drive changes two bytes: line 2 byte 3 and line 5 byte 12.
    m_pAdapter->SetDriveBytes(RAM_BASE + 0x23, {0x00});
    m_pAdapter->SetDriveBytes(RAM_BASE + 0x5C, {0xEE});
    const QImage changed = Grab();
    QCOMPARE(markedCells(changed), (QList<QPoint>{QPoint(3, 2), QPoint(12, 5)}));
    // The mark does not hide the value: the new byte is drawn over it.
    QVERIFY(CountColor(changed, HexCell(5, 12), colors.text) > 0);

    // The next read finds both bytes as they were in the read before: no marks.
    QVERIFY(markedCells(Grab()).isEmpty());

    // Scrolled one line down, a byte changed meanwhile is marked in its new row; the line
    // that came into view was never read and is not.
    m_pAdapter->SetDriveBytes(RAM_BASE + 0x57, {0x11});
    m_pAdapter->SetDriveBytes(RAM_BASE + 0xA4, {0x22});  // line 10: read as the extra row
    m_pAdapter->SetDriveBytes(RAM_BASE + 0xB4, {0x33});  // line 11: new
    m_pView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(layout.FirstLine(), 1u);
    QCOMPARE(markedCells(Grab()), (QList<QPoint>{QPoint(7, 4), QPoint(4, 9)}));
}

// The changed-byte tint stands out from the view's base at least as much on a dark palette as
// on the light one, and the byte drawn over it still reads.
void CHexViewDisplayTest::changedTintContrast()
{
    const std::unique_ptr<QStyle> pFusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const SHexColors light = HexColors(pFusion->standardPalette());
    const double dLight = ContrastRatio(light.changed, light.base);
    QVERIFY(dLight >= CHANGED_TINT_CONTRAST);

    const SHexColors colors = HexColors(DarkPalette());
    const double dContrast = ContrastRatio(colors.changed, colors.base);
    QVERIFY2(dContrast >= dLight, qPrintable(QStringLiteral("%1 against %2 on the light palette").arg(dContrast).arg(dLight)));
    QVERIFY(ContrastRatio(colors.text, colors.changed) >= 4.5);
}

// The compare's tint stands out from the base on both palettes as the changed tint does, the
// byte over it still reads, and it is told apart from the changed tint at a glance.
void CHexViewDisplayTest::differsTintContrast()
{
    const std::unique_ptr<QStyle> pFusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QPalette& palette : {pFusion->standardPalette(), DarkPalette()}) {
        const SHexColors colors = HexColors(palette);
        QVERIFY(ContrastRatio(colors.differs, colors.base) >= CHANGED_TINT_CONTRAST);
        QVERIFY(ContrastRatio(colors.text, colors.differs) >= 4.5);
        const int nHueApart = qAbs(colors.differs.hslHue() - colors.changed.hslHue());
        QVERIFY2(qMin(nHueApart, 360 - nHueApart) >= 90, qPrintable(QString::number(nHueApart)));
    }
}

void CHexViewDisplayTest::ownWriteIsNotMarked()
{
    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()));
    QVERIFY(Activate());
    Settle();
    // Byte 0x12 by click; meanwhile the drive changes byte 0x35 by itself.
    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(1, 2).center());
    QCOMPARE(layout.Caret(), 0x12);
    m_pAdapter->SetDriveBytes(RAM_BASE + 0x35, {0x44});
    m_pAdapter->ClearLog();
    QTest::keyClicks(m_pView, "c3");
    QCOMPARE(Writes().size(), 1);
    QCOMPARE(m_pAdapter->DriveByte(RAM_BASE + 0x12), std::uint8_t(0xC3));
    // The first read after the write.
    QCOMPARE(Reads(), 0);
    const QImage image = Grab();
    QCOMPARE(Reads(), 1);

    const SHexColors colors = Colors();
    QCOMPARE(CountColor(image, CharCell(1, 2), colors.changed), 0);
    QCOMPARE(CountColor(image, HexCell(1, 2), colors.changed), 0);
    QVERIFY(CountColor(image, CharCell(3, 5), colors.changed) > 0);
}

// The captions stay above the rows while they scroll, and the last line is still reachable.
void CHexViewDisplayTest::headerStaysWhileScrolling()
{
    QVERIFY(MakeView(IDR_RAM_INTERNAL_VIEW, 500));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.LineHeight());
    SetViewportHeight(10 * lh + 7);
    QWidget* pHeader = m_pView->HeaderBar();
    QVERIFY(pHeader != nullptr && pHeader->isVisible());
    QVERIFY(pHeader->height() >= lh);
    // Right above the rows, as wide as they are, covering none of them.
    QCOMPARE(pHeader->geometry().bottom() + 1, m_pView->viewport()->geometry().top());
    QCOMPARE(pHeader->width(), m_pView->viewport()->width());
    QCOMPARE(layout.PageLines(), 10u);

    const QImage before = pHeader->grab().toImage();
    // The captions: glyphs over the first byte's digits, none over the gap between the groups.
    const SHexColors colors = Colors();
    const QRect rcCaption(layout.LineLeft() + int(layout.Metrics().nHex1Left), 0, int(layout.Metrics().nDigitPairWidth), lh);
    const QRect rcGap(layout.LineLeft() + int(layout.Metrics().nHex1Right), 0,
                      int(layout.Metrics().nHex2Left - layout.Metrics().nHex1Right), lh);
    QVERIFY(CountColor(before, rcCaption, colors.headerBase) < rcCaption.width() * rcCaption.height());
    QCOMPARE(CountColor(before, rcGap, colors.headerBase), rcGap.width() * rcGap.height());

    m_pView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(layout.FirstLine(), 10u);
    Settle();
    QCOMPARE(pHeader->grab().toImage(), before);
    // The wheel over the captions scrolls the rows.
    const QPointF ptHeader(20, 5);
    QWheelEvent wheel(ptHeader, pHeader->mapToGlobal(ptHeader), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pHeader, &wheel);
    QCOMPARE(layout.ScrollY(), 10 * lh + 120);
    Settle();
    QCOMPARE(pHeader->grab().toImage(), before);

    // The scroll range ends with the region's last line as the last whole row.
    m_pView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(layout.FirstLine() + layout.PageLines(), layout.Lines());
    QVERIFY(int(layout.PageLines()) * lh <= m_pView->viewport()->height());
    m_pAdapter->ClearLog();
    Grab();
    const auto commands = m_pAdapter->Commands();
    QVERIFY(!commands.empty());
    QCOMPARE(commands.back().nParam[0], layout.LineAddress(layout.Lines() - 10));
    QCOMPARE(pHeader->grab().toImage(), before);

    // Across, the captions move with the columns they name.
    m_pView->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(layout.ScrollX() > 0);
    Settle();
    QVERIFY(pHeader->grab().toImage() != before);
}

QTEST_MAIN(CHexViewDisplayTest)
#include "tst_HexViewDisplay.moc"
