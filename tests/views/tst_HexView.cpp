// The hex view on the simulated adapter: what a paint reads and draws, scrolling, typing,
// clicks, focus, the context menu, auto refresh and the goto dialog.

#include "drive/HexLineFormat.h"
#include "platform/Messages.h"
#include "platform/RegisteredMessages.h"
#include "res/DialogTemplates.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/DriveGotoDlg.h"
#include "views/RegionViews.h"

#include "drive/NumEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

// Address of view offset 0 in the internal RAM view. Carets and typed offsets are relative to it,
// so offset 0x7FFF is drive address 0xFFFF.
constexpr std::uint32_t RAM_BASE = 0x8000;

// Collects what is posted to the main window.
class CMessageLog : public QObject
{
public:
    CMessageLog() : m_handle(this) {}
    HWND Handle() const { return m_handle.Handle(); }
    QList<QPair<UINT, WPARAM>> m_messages;

protected:
    // Messages are kept in the order they arrive, as pairs of message and wParam, so tests can
    // compare whole lists. The cast is valid only after the type check, and other events still go
    // to QObject.
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() == CPostedMessageEvent::EventType()) {
            const auto* p = static_cast<CPostedMessageEvent*>(pEvent);
            m_messages.append({p->message, p->wParam});
            return true;
        }
        return QObject::event(pEvent);
    }

private:
    CWindowHandle m_handle;
};

// Lets posted update requests and messages run; no time passes.
void Settle()
{
    // Handling one event can post another, as when a resize asks for a repaint, so a single pass
    // may leave work behind.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs pAction on the first modal dialog or popup that becomes active while pBlocking runs.
template <class T>
void WhenActive(std::function<T*()> find, std::function<void(T*)> action)
{
    // Call this before the code that blocks: the timer then fires inside the event loop of the
    // dialog or menu. T must be named by the caller, because it can't be deduced from a lambda
    // passed as std::function.
    auto* pTimer = new QTimer;
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, find, action] {
        T* p = find();
        if (p == nullptr || !p->isVisible())
            return;
        // The timer stops before the action runs, since the action may itself process events and
        // would otherwise be entered again. It is released with deleteLater() because this code is
        // running in its own signal.
        pTimer->stop();
        pTimer->deleteLater();
        action(p);
    });
    pTimer->start();
}

} // namespace

// init() and cleanup() run around each data row, so every row starts with a new bus, adapter,
// controller and message log. The tests judge the view from three sides: the adapter's command log
// for traffic, m_pLog for what is posted to the main window, and Layout() for caret and scroll
// state.
class CHexViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void regionViews_data();
    void regionViews();
    void metricsAreWholeCharacterColumns();
    void paintReadsAndDrawsVisibleRows_data();
    void paintReadsAndDrawsVisibleRows();
    void usbFailureDuringPaint_data();
    void usbFailureDuringPaint();
    void scrollInputs_data();
    void scrollInputs();
    void typing_data();
    void typing();
    void usbFailureWhileTyping();
    void focusRereadsAndHidesCaret();
    void contextMenu_data();
    void contextMenu();
    void autoRefreshOnAndOff();
    void gotoDialog_data();
    void gotoDialog();

private:
    CHexViewBase* MakeView(unsigned nId = IDR_RAM_INTERNAL_VIEW, int nWidth = 800);
    void SetViewportHeight(int nHeight);
    bool Activate();
    int Reads() const;
    QList<SSimCommand> Writes() const;  // byte writes other than the preamble
    QList<QPair<UINT, WPARAM>> UsbFailureMessages() const;
    QMenu* OpenMenu(QContextMenuEvent::Reason reason, const QPoint& ptGlobal,
                    const std::function<void(QMenu*)>& inspect);

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    std::unique_ptr<CMessageLog> m_pLog;
    // Owned by the fixture and deleted in cleanup(). It stays null in tests that create a view of
    // their own without MakeView().
    CHexViewBase* m_pView = nullptr;
};

void CHexViewTest::init()
{
    m_pBus = std::make_shared<CSimBus>();
    // The adapter is put on the bus before the controller opens, so that there is a device to
    // open.
    m_pAdapter = m_pBus->AddAdapter();
    auto pController = std::make_shared<CUsbController>(m_pBus);
    pController->Open();
    QVERIFY(pController->IsOpen());
    g_pUsbController.Exchange(pController);
    m_pLog = std::make_unique<CMessageLog>();
    AfxSetMainWnd(m_pLog->Handle());

    // Internal RAM with a pattern that differs from line to line.
    std::vector<std::uint8_t> bytes(0x8000);
    // Only the low eight bits are kept. Since 7 * 256 is a multiple of 256, i * 7 alone would
    // repeat every 16 lines; i >> 8 shifts each block by one, so offset 0 holds 0x01 and offset
    // 256 holds 0x02. A paint from the wrong address therefore shows in the picture.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + 1);
    m_pAdapter->SetDriveBytes(RAM_BASE, bytes);
    // Drops whatever opening and filling have logged, so a test sees only its own traffic.
    m_pAdapter->ClearLog();
}

void CHexViewTest::cleanup()
{
    // Teardown runs from the user to the used: the view goes while the controller and main window
    // still exist, and the main window is unset before the log behind its handle is destroyed.
    // Deleting a null view is harmless.
    delete m_pView;
    m_pView = nullptr;
    AfxSetMainWnd(0);
    m_pLog.reset();
    g_pUsbController.Reset();
    m_pAdapter.reset();
    m_pBus.reset();
}

CHexViewBase* CHexViewTest::MakeView(unsigned nId, int nWidth)
{
    // Without a parent the view is a window of its own, which can be exposed, activated and given
    // focus. It is stored before the wait, so cleanup() deletes it even when the window never
    // appears and null is returned.
    m_pView = CreateRegionView(nId, nullptr);
    m_pView->resize(nWidth, 300);
    m_pView->show();
    if (!QTest::qWaitForWindowExposed(m_pView))
        return nullptr;
    return m_pView;
}

// Ten whole lines and a partly visible eleventh by default.
void CHexViewTest::SetViewportHeight(int nHeight)
{
    // Frame and horizontal scroll bar take height from the viewport, so their share is measured
    // and added back. If the view is 300 high and its viewport 280, asking for 165 resizes the
    // view to 185.
    const int nExtra = m_pView->height() - m_pView->viewport()->height();
    m_pView->resize(m_pView->width(), nHeight + nExtra);
    Settle();
}

bool CHexViewTest::Activate()
{
    // A widget gets keyboard focus only in the active window, so activation comes first. Both
    // waits end in false when the platform does not cooperate, and the callers stop on that.
    m_pView->activateWindow();
    if (!QTest::qWaitForWindowActive(m_pView))
        return false;
    m_pView->setFocus();
    return QTest::qWaitFor([this] { return m_pView->hasFocus(); });
}

int CHexViewTest::Reads() const
{
    int n = 0;
    // Command 1001 is the read, with its address in nParam[0] and its byte count in nParam[1]. A
    // paint of the open drive issues one for all its rows, so this also counts paints.
    for (const SSimCommand& cmd : m_pAdapter->Commands())
        n += cmd.nCode == 1001;
    return n;
}

QList<SSimCommand> CHexViewTest::Writes() const
{
    QList<SSimCommand> writes;
    // A copy of the log, so the look back at earlier commands below works on one fixed list.
    const auto commands = m_pAdapter->Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const SSimCommand& cmd = commands[i];
        // Command 1000 is a write. Those to 0x82BE and 0x82B6 are the preamble, which comes before
        // reads too, so they are not counted as typed bytes.
        if (cmd.nCode != 1000 || cmd.nParam[0] == 0x82BE || cmd.nParam[0] == 0x82B6)
            continue;
        // Every typed byte comes right after the access preamble.
        if (i < 2 || commands[i - 2].nParam[0] != 0x82BE || commands[i - 1].nParam[0] != 0x82B6)
            return {};
        writes.append(cmd);
    }
    return writes;
}

QList<QPair<UINT, WPARAM>> CHexViewTest::UsbFailureMessages() const
{
    // What a failed transfer posts, in this order. Tests compare the full list, so a swapped,
    // missing or repeated message fails.
    return {{UWM_SET_ERROR, 150}, {UWM_SET_DISCONNECTED, 0}};
}

void CHexViewTest::regionViews_data()
{
    // The end is exclusive and a line holds 16 bytes: for the ROM, 0xA0000 - 0x80000 = 0x20000
    // bytes, which makes 8192 lines. The ids are written as numbers so that a changed resource id
    // shows up here.
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<std::uint32_t>("base");
    QTest::addColumn<std::uint32_t>("end");
    QTest::addColumn<std::uint32_t>("lines");
    QTest::newRow("ROM") << 132u << 0x80000u << 0xA0000u << 8192u;
    QTest::newRow("RAM internal") << 133u << 0x8000u << 0x10000u << 2048u;
    QTest::newRow("RAM external") << 134u << 0x400000u << 0x440000u << 16384u;
}

void CHexViewTest::regionViews()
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
    // The last line begins 16 bytes before the exclusive end, at 0x9FFF0 for the ROM.
    QCOMPARE(layout.LineAddress(lines - 1), end - 16);
    QVERIFY(!pView->IsAutoRefresh());

    // An id that belongs to no region yields null, not some default view.
    QCOMPARE(CreateRegionView(135, nullptr), nullptr);
}

void CHexViewTest::metricsAreWholeCharacterColumns()
{
    std::unique_ptr<CHexViewBase> pView(CreateRegionView(IDR_ROM_VIEW, nullptr));
    const QFontMetrics fm(pView->Font());
    QVERIFY(QFontInfo(pView->Font()).fixedPitch());
    const auto cw = std::uint32_t(fm.horizontalAdvance(QLatin1Char('0')));
    QVERIFY(cw > 0);
    const std::uint8_t zeros[16] = {};
    // Measuring a complete line shows that character widths add up without rounding. Otherwise the
    // columns computed from cw would drift away from the drawn text.
    QCOMPARE(std::uint32_t(fm.horizontalAdvance(FormatLine(0, zeros))), 79 * cw);

    const CHexViewLayout& layout = pView->Layout();
    QCOMPARE(layout.m_nLineWidth, 79 * cw);
    QCOMPARE(layout.m_nDigitPairWidth, 2 * cw);
    QCOMPARE(layout.m_nByteStride, 3 * cw);
    // Columns in characters: each group has eight bytes of three characters, so the first runs
    // from 11 to 35. Two characters further on the second runs from 37 to 61.
    QCOMPARE(layout.m_nHex1Left, 11 * cw);
    QCOMPARE(layout.m_nHex1Right, 35 * cw);
    QCOMPARE(layout.m_nHex2Left, 37 * cw);
    QCOMPARE(layout.m_nHex2Right, 61 * cw);
    QCOMPARE(layout.m_nLineHeight, std::uint32_t(fm.height()));
}

void CHexViewTest::paintReadsAndDrawsVisibleRows_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<int>("extraPixels");  // below ten whole lines
    QTest::newRow("RAM, whole lines") << 133u << true << false << 0;
    QTest::newRow("RAM, partly visible bottom row") << 133u << true << false << 5;
    QTest::newRow("ROM, scrolled to the end") << 132u << true << true << 5;
    QTest::newRow("not open: zeros, no traffic") << 133u << false << false << 5;
    QTest::newRow("not open, scrolled to the end") << 134u << false << true << 0;
}

void CHexViewTest::paintReadsAndDrawsVisibleRows()
{
    QFETCH(unsigned, id);
    QFETCH(bool, open);
    QFETCH(bool, atEnd);
    QFETCH(int, extraPixels);

    QVERIFY(MakeView(id));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.m_nLineHeight);
    SetViewportHeight(10 * lh + extraPixels);
    QCOMPARE(layout.PageLines(), 10u);
    // The end is where the extra row of a paint falls outside the region, so it needs rows of its
    // own in the table.
    if (atEnd)
        m_pView->verticalScrollBar()->setSliderPosition(m_pView->verticalScrollBar()->maximum());
    m_pView->clearFocus();  // no caret in the picture
    if (!open)
        g_pUsbController.Get()->Close();
    // Repaints owed for showing, resizing, scrolling and losing focus run now and their traffic is
    // cleared. What is logged afterwards comes from the grab alone.
    Settle();
    m_pAdapter->ClearLog();

    // grab() paints at once, without waiting for an event. The format is fixed because QImage
    // treats images of different formats as unequal.
    const QImage image = m_pView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const std::uint32_t nFirst = layout.FirstLine();
    // One row more than fits is read, even when the height is an exact multiple: 10 whole lines
    // make 11 rows, or 176 bytes. At the ROM's end that read starts at 0x9FF60 and runs 16 bytes
    // past the region.
    const std::uint32_t nRows = std::uint32_t(m_pView->viewport()->height() / lh) + 1;
    QCOMPARE(nFirst + layout.PageLines() == layout.m_nLines, atEnd);
    const auto commands = m_pAdapter->Commands();
    if (open) {
        // Two preamble writes and a single read that covers all rows. Reading row by row would
        // make this list longer.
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
    // Painting while the controller is closed is a normal state and reports nothing to the main
    // window.
    QVERIFY(m_pLog->m_messages.isEmpty());

    // The picture: the lines as the drive holds them (zeros when not open), rows past the
    // region's end blank.
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(m_pView->Font());
        painter.setPen(Qt::black);
        // The second condition leaves the row after the region's last line white, although its
        // bytes were part of the read.
        for (std::uint32_t i = 0; i < nRows && nFirst + i < layout.m_nLines; ++i) {
            const std::uint32_t nAddress = layout.LineAddress(nFirst + i);
            std::vector<std::uint8_t> bytes(16, 0);
            if (open)
                bytes = m_pAdapter->DriveBytes(nAddress, 16);
            // drawText() takes the baseline and not the top of the text, hence the ascent.
            painter.drawText(0, int(i) * lh + painter.fontMetrics().ascent(), FormatLine(nAddress, bytes.data()));
        }
    }
    QCOMPARE(image, expected);
}

void CHexViewTest::usbFailureDuringPaint_data()
{
    // Transfers count from 1: two preamble writes, the read command, then its data.
    QTest::addColumn<std::uint32_t>("failingTransfer");
    QTest::newRow("first preamble write") << 1u;
    QTest::newRow("read command") << 3u;
    QTest::newRow("read data") << 4u;
}

void CHexViewTest::usbFailureDuringPaint()
{
    QFETCH(std::uint32_t, failingTransfer);
    QVERIFY(MakeView());
    m_pView->clearFocus();
    // Pending repaints must run before the fault is armed. One of them would otherwise use it up,
    // and the grab below would succeed.
    Settle();
    // Held here so that its state can still be asked after the failure, whatever the global
    // pointer refers to by then.
    const UsbControllerPtr pController = g_pUsbController.Get();

    m_pBus->ArmFault(ESimFault::Fail, failingTransfer);
    const QImage image = m_pView->viewport()->grab().toImage();
    QVERIFY(m_pLog->m_messages.isEmpty());  // posted, not yet delivered
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QVERIFY(!pController->IsOpen());

    // The paint went on: every row carries its address and zero bytes.
    m_pAdapter->ClearLog();
    const QImage again = m_pView->viewport()->grab().toImage();
    QCOMPARE(again, image);
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));  // later paints stay silent
    QCOMPARE(m_pLog->m_messages.size(), 2);

    const std::uint8_t zeros[16] = {};
    QImage expected(image.size(), image.format());
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(m_pView->Font());
        const int lh = int(m_pView->Layout().m_nLineHeight);
        // The view stands at its first line, so rows count up from RAM_BASE. The loop includes a
        // bottom row that is only partly visible.
        for (int i = 0; i * lh < image.height(); ++i)
            painter.drawText(0, i * lh + painter.fontMetrics().ascent(), FormatLine(RAM_BASE + 16 * i, zeros));
    }
    QCOMPARE(image, expected);
}

void CHexViewTest::scrollInputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("startLines");   // vertical start position in lines; -1 the end
    QTest::addColumn<bool>("repaint");
    QTest::addColumn<int>("expectedY");    // pixels; -1 the end
    QTest::addColumn<int>("expectedX");

    // Vertical distances that are multiples of 16 stand for whole lines and are scaled to the real
    // line height. The thumb and wheel distances are pixels and are compared as they are.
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
    // The 24 is not compared. For this input scrollInputs() expects the layout's byte stride,
    // which depends on the font.
    QTest::newRow("page right: one byte column") << "h+page" << 0 << true << 0 << 24;
    QTest::newRow("right, bottom: ignored") << "h-bottom" << 0 << false << 0 << 0;
}

void CHexViewTest::scrollInputs()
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
    // Setting the start position repaints too. That read has to be over and cleared, or the rows
    // that expect no repaint would count it.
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
        // An angle delta of 120 is one wheel notch, and a negative one scrolls down. The pixel
        // delta stays null, so the view has to go by the angle.
        QWheelEvent wheel(pt, m_pView->viewport()->mapToGlobal(pt), QPoint(),
                          QPoint(0, input == "wheel-down" ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_pView->viewport(), &wheel);
    }

    const int nWantY = expectedY < 0 ? nEnd : (input == "v-track" || input.startsWith("wheel")) ? expectedY : scaled(expectedY);
    const int nWantX = input == "h+page" ? int(layout.m_nByteStride) : expectedX;
    QCOMPARE(layout.m_nScrollY, nWantY);
    QCOMPARE(layout.m_nScrollX, nWantX);
    // The scroll bars must agree with the layout. A bar that moved while the layout ignored the
    // input would jump at the next step.
    QCOMPARE(pVert->value(), nWantY);
    QCOMPARE(pHorz->value(), nWantX);
    if (repaint) {
        // The repaint arrives through the event loop, so the read is waited for. It must start at
        // the line that is first after the scroll, not before it.
        QTRY_COMPARE(Reads(), 1);
        QCOMPARE(m_pAdapter->Commands().back().nParam[0], layout.LineAddress(layout.FirstLine()));
    } else {
        // Gives an unwanted repaint the chance to happen before its absence is checked.
        Settle();
        QCOMPARE(Reads(), 0);
    }
}

void CHexViewTest::typing_data()
{
    // A step in angle brackets is an action that typing() looks up; any other step is typed as
    // text. Each row must end in exactly one written byte.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("offset");  // where the one byte is written
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("caret");   // afterwards

    QTest::newRow("a then f") << QStringList{"a", "f"} << 0 << 0xAF << 1;
    QTest::newRow("upper case") << QStringList{"A", "F"} << 0 << 0xAF << 1;
    QTest::newRow("g and blank ignored") << QStringList{"a", "g", " ", "f"} << 0 << 0xAF << 1;
    QTest::newRow("Home and End ignored") << QStringList{"1", "<Home>", "<End>", "2"} << 0 << 0x12 << 1;
    // The arrow drops the held 1 and moves the caret one line down, from 0 to 16. There 5 and 6
    // make 0x56, and the caret ends at 17.
    QTest::newRow("digit, arrow") << QStringList{"1", "<Down>", "5", "6"} << 16 << 0x56 << 17;
    // The view is already at the top, so nothing moves, yet the held digit is dropped. The same
    // holds for the wheel row below.
    QTest::newRow("digit, scroll bar") << QStringList{"1", "<scroll>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("digit, wheel") << QStringList{"1", "<wheel>", "5", "6"} << 0 << 0x56 << 1;
    QTest::newRow("digit, click") << QStringList{"1", "<click byte 2>", "5", "6"} << 2 << 0x56 << 3;
    QTest::newRow("digit, focus change") << QStringList{"1", "<refocus>", "5", "6"} << 0 << 0x56 << 1;
    // Sixteen steps lead from offset 0 to 16, the first byte of the next line.
    QTest::newRow("right wraps at the line end")
        << QStringList{"<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>",
                       "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "9", "9"}
        << 16 << 0x99 << 17;
    // Down and Right put the caret at 17 first, so its return to 0 is caused by the click. The
    // caret is hidden then, but typing still goes to offset 0.
    QTest::newRow("click on the address column")
        << QStringList{"<Down>", "<Right>", "<click address>", "1", "2"} << 0 << 0x12 << 1;
    QTest::newRow("click on the text column")
        << QStringList{"<Down>", "<Right>", "<click text>", "1", "2"} << 0 << 0x12 << 1;
    // There is no byte after 0x7FFF, so the caret stays where it is after the write.
    QTest::newRow("two digits on the last byte") << QStringList{"<last byte>", "7", "e"} << 0x7FFF << 0x7E << 0x7FFF;
}

void CHexViewTest::typing()
{
    QFETCH(QStringList, steps);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(int, caret);

    QVERIFY(MakeView());
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.m_nLineHeight);
    SetViewportHeight(10 * lh + 5);
    QVERIFY(Activate());
    QVERIFY(m_pView->IsCaretShown());
    Settle();
    m_pAdapter->ClearLog();
    // One pixel inside the third byte of the top line; the small offsets keep the click clear of
    // the cell's edges.
    const QPoint ptByte2(int(layout.m_nHex1Left + 2 * layout.m_nByteStride + 1), 2);

    for (const QString& step : steps) {
        if (step == "<Down>")
            QTest::keyClick(m_pView, Qt::Key_Down);
        else if (step == "<Right>")
            QTest::keyClick(m_pView, Qt::Key_Right);
        else if (step == "<Home>")
            QTest::keyClick(m_pView, Qt::Key_Home);
        else if (step == "<End>")
            QTest::keyClick(m_pView, Qt::Key_End);
        else if (step == "<scroll>")
            m_pView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (step == "<wheel>") {
            QWheelEvent wheel(QPointF(5, 5), m_pView->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pView->viewport(), &wheel);
        } else if (step == "<click byte 2>") {
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, ptByte2);
            QCOMPARE(layout.m_nCaret, 2);
            QVERIFY(m_pView->IsCaretShown());
        } else if (step == "<click address>" || step == "<click text>") {
            // Both points miss the two hex groups: 3 pixels lies in the address column, and three
            // strides past the second group is character 70 of 79, in the text.
            const int x = step == "<click address>" ? 3 : int(layout.m_nHex2Right + 3 * layout.m_nByteStride);
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, QPoint(x, 2));
            QCOMPARE(layout.m_nCaret, 0);
            QVERIFY(!m_pView->IsCaretShown());
        } else if (step == "<refocus>") {
            m_pView->clearFocus();
            QVERIFY(!m_pView->IsCaretShown());
            m_pView->setFocus();
            QVERIFY(m_pView->IsCaretShown());
        } else if (step == "<last byte>") {
            m_pView->verticalScrollBar()->setSliderPosition(m_pView->verticalScrollBar()->maximum());
            // Aims at the last whole line of the page, not a partly visible row under it. Byte 7
            // of the second group is byte 15 of the line, and 2047 * 16 + 15 = 0x7FFF.
            const int y = int(layout.PageLines() - 1) * lh + 2;
            const int x = int(layout.m_nHex2Left + 7 * layout.m_nByteStride + 1);
            QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, QPoint(x, y));
            QCOMPARE(layout.m_nCaret, 0x7FFF);
        } else {
            QTest::keyClicks(m_pView, step);
        }
        // Nothing reaches the drive until the second digit.
        if (m_pView->Layout().m_nNibble == 1)
            QVERIFY(Writes().isEmpty());
    }

    const QList<SSimCommand> writes = Writes();
    // Writes() returns an empty list when a byte lacks its preamble, so this check covers the
    // order of commands as well as their number.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].nParam[0], RAM_BASE + std::uint32_t(offset));
    QCOMPARE(writes[0].nParam[1], std::uint32_t(value));
    QCOMPARE(writes[0].nParam[2], 1u);
    QCOMPARE(m_pAdapter->DriveByte(RAM_BASE + offset), std::uint8_t(value));
    QCOMPARE(layout.m_nCaret, caret);
    QCOMPARE(layout.m_nNibble, 0u);
    // The repaint reads the line back after the write.
    QTRY_VERIFY(m_pAdapter->Commands().back().nCode == 1001);
    QVERIFY(m_pLog->m_messages.isEmpty());
}

void CHexViewTest::usbFailureWhileTyping()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    // The paint that follows gaining focus reads the drive. It has to finish first, or it would
    // count as traffic of the single digit.
    Settle();
    m_pAdapter->ClearLog();

    // One digit alone neither writes nor repaints.
    QTest::keyClicks(m_pView, "4");
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));

    // Counting starts when the fault is armed, and the byte's own write would be the third
    // transfer. The failure thus comes before the typed value is sent.
    m_pBus->ArmFault(ESimFault::Fail, 2);  // the second preamble write
    QTest::keyClicks(m_pView, "2");
    QTRY_COMPARE(m_pLog->m_messages, UsbFailureMessages());
    QVERIFY(!g_pUsbController.Get()->IsOpen());
    // The caret advances from 0 to 1 although the byte was not written.
    QCOMPARE(m_pView->Layout().m_nCaret, 1);  // typing goes on

    // With the link closed every finished byte reports again; nothing is sent.
    m_pAdapter->ClearLog();
    QTest::keyClicks(m_pView, "5a");
    // Two messages from the first failure and two from this byte. The repaints in between add
    // none, because painting with a closed controller is silent.
    QTRY_COMPARE(m_pLog->m_messages.size(), 4);
    QCOMPARE(m_pLog->m_messages.mid(2), UsbFailureMessages());
    QCOMPARE(m_pView->Layout().m_nCaret, 2);
    Settle();
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
}

void CHexViewTest::focusRereadsAndHidesCaret()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QVERIFY(m_pView->IsCaretShown());
    Settle();
    m_pAdapter->ClearLog();

    m_pView->clearFocus();
    QVERIFY(!m_pView->IsCaretShown());
    Settle();
    // Losing focus takes the caret away without touching the drive; only gaining it reads again.
    QCOMPARE(Reads(), 0);

    m_pView->setFocus();
    QVERIFY(m_pView->IsCaretShown());
    QTRY_COMPARE(Reads(), 1);
    // The caret stands on the high digit of byte 0: it starts where the first hex group does and
    // is one digit wide, half of a digit pair.
    const QRect rc = m_pView->CaretRect();
    QCOMPARE(rc.left(), int(m_pView->Layout().m_nHex1Left));
    QCOMPARE(rc.width(), int(m_pView->Layout().m_nDigitPairWidth / 2));
    QCOMPARE(rc.height(), int(m_pView->Layout().m_nLineHeight));
}

// Sending the event blocks until the menu is gone, so inspect is armed first and must close the
// menu or choose an entry. Results come back through what inspect captures; the return value is
// null and unused.
QMenu* CHexViewTest::OpenMenu(QContextMenuEvent::Reason reason, const QPoint& ptGlobal,
                              const std::function<void(QMenu*)>& inspect)
{
    WhenActive<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, inspect);
    const QPoint ptLocal = m_pView->viewport()->mapFromGlobal(ptGlobal);
    QContextMenuEvent event(reason, ptLocal, ptGlobal);
    QApplication::sendEvent(m_pView->viewport(), &event);
    return nullptr;
}

void CHexViewTest::contextMenu_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("mouse: at the click") << false;
    QTest::newRow("keyboard: at the screen's top-left") << true;
}

void CHexViewTest::contextMenu()
{
    QFETCH(bool, keyboard);
    QVERIFY(MakeView());
    QVERIFY(Activate());
    QTest::keyClicks(m_pView, "7");
    QCOMPARE(m_pView->Layout().m_nNibble, 1u);

    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    // The event carries ptClick in both rows. For the keyboard the view must disregard that
    // position and open the menu at the corner of its screen.
    const QPoint ptWanted = keyboard ? m_pView->screen()->geometry().topLeft() : ptClick;
    QPoint ptMenu;
    QStringList texts;
    // Starts as true so that the check below passes only if the entry was found and read as
    // unchecked.
    bool bChecked = true;
    OpenMenu(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, ptClick, [&](QMenu* pMenu) {
        ptMenu = pMenu->pos();
        for (const QAction* pAction : pMenu->actions()) {
            texts << pAction->text();
            if (pAction->text() == "Auto refresh")
                bChecked = pAction->isChecked();
        }
        pMenu->close();
    });
    // The platform may nudge a popup by its frame margins, a few pixels at most.
    QVERIFY2((ptMenu - ptWanted).manhattanLength() <= 8,
             qPrintable(QStringLiteral("menu at %1,%2").arg(ptMenu.x()).arg(ptMenu.y())));
    QCOMPARE(texts, (QStringList{"Goto", "Refresh", "Auto refresh"}));
    QVERIFY(!bChecked);
    QCOMPARE(m_pView->Layout().m_nNibble, 0u);  // the held digit is dropped

    // "Refresh" repaints, which reads.
    Settle();
    m_pAdapter->ClearLog();
    OpenMenu(QContextMenuEvent::Mouse, ptClick, [](QMenu* pMenu) {
        // Entry 1 is "Refresh" by the order checked above. Return on the active entry chooses it
        // and closes the menu, which lets OpenMenu() return.
        pMenu->setActiveAction(pMenu->actions().at(1));
        QTest::keyClick(pMenu, Qt::Key_Return);
    });
    QTRY_COMPARE(Reads(), 1);
    QVERIFY(Writes().isEmpty());
}

void CHexViewTest::autoRefreshOnAndOff()
{
    QVERIFY(MakeView());
    QVERIFY(Activate());
    const QPoint ptClick = m_pView->viewport()->mapToGlobal(QPoint(100, 40));
    // Builds the menu action for one call. It writes through a reference to the caller's variable,
    // which must outlive the menu; that holds because OpenMenu() returns only after the menu has
    // closed.
    const auto chooseAutoRefresh = [](bool& bCheckedBefore) {
        return [&bCheckedBefore](QMenu* pMenu) {
            QAction* pAction = pMenu->actions().at(2);
            bCheckedBefore = pAction->isChecked();
            pMenu->setActiveAction(pAction);
            QTest::keyClick(pMenu, Qt::Key_Return);
        };
    };

    bool bChecked = true;
    OpenMenu(QContextMenuEvent::Mouse, ptClick, chooseAutoRefresh(bChecked));
    QVERIFY(!bChecked);
    QVERIFY(m_pView->IsAutoRefresh());

    // The view re-reads on its own, again and again.
    Settle();
    // Clears the read caused by the closing menu, so the two awaited below come from the timer.
    // They have three periods to arrive.
    m_pAdapter->ClearLog();
    QTRY_COMPARE_WITH_TIMEOUT(Reads(), 2, 3 * CHexViewBase::AUTO_REFRESH_MS);

    // bChecked is false from the first menu, so finding it true afterwards shows that the entry
    // now carries its check mark.
    OpenMenu(QContextMenuEvent::Mouse, ptClick, chooseAutoRefresh(bChecked));
    QVERIFY(bChecked);
    QVERIFY(!m_pView->IsAutoRefresh());

    bool bCheckedAfter = true;
    OpenMenu(QContextMenuEvent::Mouse, ptClick, [&bCheckedAfter](QMenu* pMenu) {
        bCheckedAfter = pMenu->actions().at(2)->isChecked();
        pMenu->close();
    });
    QVERIFY(!bCheckedAfter);
}

void CHexViewTest::gotoDialog_data()
{
    // Addresses are typed as drive addresses, while the caret column holds offsets from the
    // region's base. For refused rows caret and topLine are not read.
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enter");       // Enter instead of the "Goto" button
    QTest::addColumn<int>("startLines");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("topLine");     // -1: the last page

    // 0x10000 is the exclusive end and 32767 is 0x7FFF, one below the base: the nearest refused
    // address on either side.
    QTest::newRow("end address refused") << 133u << "0x10000" << false << 0 << false << 0 << 0;
    QTest::newRow("below the base refused") << 133u << "32767" << false << 0 << false << 0 << 0;
    QTest::newRow("empty refused") << 133u << "" << false << 0 << false << 0 << 0;
    QTest::newRow("malformed refused") << 133u << "8000h" << true << 0 << false << 0 << 0;
    // Starting 50 lines down makes the jump to the top a real movement.
    QTest::newRow("base: view to the top") << 133u << "0x8000" << false << 50 << true << 0 << 0;
    // Offset 0x7FF5 is in the last line, which can't be scrolled to the top. The view stops at the
    // last full page instead.
    QTest::newRow("last page") << 133u << "0xFFF5" << false << 0 << true << 0x7FF5 << -1;
    QTest::newRow("decimal, Enter") << 133u << "36869" << true << 0 << true << 0x1005 << 0x100;
    QTest::newRow("ROM's last byte") << 132u << "0x9ffff" << false << 0 << true << 0x1FFFF << -1;
    QTest::newRow("ROM refuses a RAM address") << 132u << "0x8000" << false << 0 << false << 0 << 0;
}

void CHexViewTest::gotoDialog()
{
    QFETCH(unsigned, id);
    QFETCH(QString, text);
    QFETCH(bool, enter);
    QFETCH(int, startLines);
    QFETCH(bool, accepted);
    QFETCH(int, caret);
    QFETCH(int, topLine);

    QVERIFY(MakeView(id));
    const CHexViewLayout& layout = m_pView->Layout();
    const int lh = int(layout.m_nLineHeight);
    SetViewportHeight(10 * lh);
    m_pView->verticalScrollBar()->setSliderPosition(startLines * lh);
    QVERIFY(Activate());
    // Moves the caret off 0. A goto to the base then has to change it, and a refused one has to
    // keep a value that isn't the default.
    QTest::keyClick(m_pView, Qt::Key_Right);
    const int nCaretBefore = layout.m_nCaret;
    const int nScrollBefore = layout.m_nScrollY;

    QString strCaption;
    bool bStayedOpen = false;
    QList<QPair<UINT, WPARAM>> messagesWhileOpen;
    // Armed before OnGoto(), which doesn't return until the dialog has closed. The references
    // captured here stay valid for that reason.
    WhenActive<CDriveGotoDlg>(
        [] { return qobject_cast<CDriveGotoDlg*>(QApplication::activeModalWidget()); },
        [&](CDriveGotoDlg* pDlg) {
            strCaption = pDlg->windowTitle();
            QVERIFY(pDlg->m_pEditAddress);
            pDlg->m_pEditAddress->setText(text);
            if (enter)
                QTest::keyClick(pDlg->m_pEditAddress, Qt::Key_Return);
            else
                GetDlgItemAs<QPushButton>(pDlg, IDC_GOTO)->click();
            // An accepted address closes the dialog within the click or key press, so its
            // visibility right afterwards tells the two outcomes apart.
            bStayedOpen = pDlg->isVisible();
            if (bStayedOpen) {
                // The error is posted, not sent, so events must run before it can be seen. The
                // dialog is still open meanwhile, which shows that the error is reported without
                // closing it.
                QVERIFY(QTest::qWaitFor([this] { return !m_pLog->m_messages.isEmpty(); }));
                messagesWhileOpen = m_pLog->m_messages;
                QCOMPARE(pDlg->m_pEditAddress->text(), text);  // left for correction
                GetDlgItemAs<QPushButton>(pDlg, IDCANCEL)->click();
            }
        });
    m_pView->OnGoto();

    QCOMPARE(strCaption, QStringLiteral("Drive goto"));
    QCOMPARE(bStayedOpen, !accepted);
    if (accepted) {
        QVERIFY(m_pLog->m_messages.isEmpty());
        QCOMPARE(layout.m_nCaret, caret);
        // For the last page the top line is the line count less one page: 2048 - 10 = 2038 in
        // internal RAM.
        const std::uint32_t nTop = topLine < 0 ? layout.m_nLines - layout.PageLines() : std::uint32_t(topLine);
        QCOMPARE(layout.FirstLine(), nTop);
        QRect rc;
        QVERIFY(layout.CaretPlacement(rc));  // the caret is on the page
    } else {
        // Exactly one error and no disconnect message: a refused address is an input mistake, and
        // the link stays as it was.
        QCOMPARE(messagesWhileOpen, (QList<QPair<UINT, WPARAM>>{{UWM_SET_ERROR, 157}}));
        QCOMPARE(layout.m_nCaret, nCaretBefore);
        QCOMPARE(layout.m_nScrollY, nScrollBefore);
    }
}

// Widgets need an application object and its event loop, which this macro sets up before running
// the slots.
QTEST_MAIN(CHexViewTest)
#include "tst_HexView.moc"
