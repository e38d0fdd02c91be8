/*
 * Sets up a simulated bus, adapter and controller with patterned RAM, shows one hex view over that
 * link, and gives tests ways to drive it and check its effects. InitFixture must run before a view
 * is made, because the view receives the link and the log's relay. What the view does then shows
 * up in three places: the adapter's command log, the message log and the viewport's pixels.
 * CleanupFixture takes the same objects down, view first.
 */
#include "HexViewFixture.h"

#include "drive/HexLineFormat.h"
#include "usb/SharedController.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

CMessageLog::CMessageLog() : m_pRelay(CReportRelay::Create())
{
    m_pRelay->Connect(&CReportRelay::StatusReported, this, [this](unsigned n) { m_messages.append({EReport::Error, n}); });
    // A lost link carries no number, so 0 is stored, the value UsbFailureMessages pairs with
    // Disconnected.
    m_pRelay->Connect(&CReportRelay::LinkLost, this, [this] { m_messages.append({EReport::Disconnected, 0u}); });
}

void Settle()
{
    // An event handled in one pass may post another, so a single pass could leave follow-up work
    // pending.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

int CountColor(const QImage& image, const QRect& rc, const QColor& color)
{
    const QRgb rgb = color.rgb();
    // Clipping keeps pixel() within the image; a rectangle wholly outside becomes empty, the loops
    // don't run and the result is 0.
    const QRect rcIn = rc & image.rect();
    int n = 0;
    for (int y = rcIn.top(); y <= rcIn.bottom(); ++y) {
        for (int x = rcIn.left(); x <= rcIn.right(); ++x)
            n += (image.pixel(x, y) | 0xFF000000) == (rgb | 0xFF000000);
    }
    return n;
}

void WhenVisible(std::function<QWidget*()> find, std::function<void(QWidget*)> action)
{
    auto* pTimer = new QTimer;
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, find, action] {
        QWidget* p = find();
        if (p == nullptr || !p->isVisible())
            return;
        // Stopped before action runs: action may spin an event loop of its own, and another tick
        // there would call it a second time.
        pTimer->stop();
        pTimer->deleteLater();
        action(p);
    });
    pTimer->start();
}

void CHexViewFixture::InitFixture()
{
    m_pBus = std::make_shared<CSimBus>();
    m_pAdapter = m_pBus->AddAdapter();
    auto pController = std::make_shared<CUsbController>(m_pBus);
    pController->Open();
    m_pLink = std::make_shared<CSharedController>();
    m_pLink->Exchange(pController);
    m_pLog = std::make_unique<CMessageLog>();

    // Internal RAM with a pattern that differs from line to line.
    std::vector<std::uint8_t> bytes(0x8000);
    // The i >> 8 term keeps 256-byte blocks apart, since i * 7 alone repeats every 256 bytes. The
    // lines at 0x8000, 0x8010 and 0x8100 start with 0x01, 0x71 and 0x02.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + 1);
    m_pAdapter->SetDriveBytes(RAM_BASE, bytes);
    // Counts from Reads and Writes start from here, without the commands of the setup.
    m_pAdapter->ClearLog();
}

void CHexViewFixture::CleanupFixture()
{
    delete m_pView;
    m_pView = nullptr;
    m_pLog.reset();
    m_pLink.reset();
    m_pAdapter.reset();
    m_pBus.reset();
}

CHexViewBase* CHexViewFixture::MakeView(unsigned nId, int nWidth)
{
    m_pView = CreateRegionView(nId, nullptr);
    return ShowView(nWidth);
}

CHexViewBase* CHexViewFixture::MakeView(std::shared_ptr<CByteSource> pSource, int nWidth)
{
    m_pView = new CHexViewBase;
    m_pView->SetSource(std::move(pSource));
    return ShowView(nWidth);
}

CHexViewBase* CHexViewFixture::ShowView(int nWidth)
{
    // The link is set before show(), as painting already reads the drive. If the window isn't
    // exposed in time the caller gets null, but m_pView keeps the view for CleanupFixture to
    // delete.
    m_pView->SetDriveLink(CDriveLink(m_pLink, m_pLog->Relay()));
    m_pView->resize(nWidth, 300);
    m_pView->show();
    if (!QTest::qWaitForWindowExposed(m_pView))
        return nullptr;
    return m_pView;
}

// Ten whole lines and a partly visible eleventh by default.
void CHexViewFixture::SetViewportHeight(int nHeight)
{
    // The difference is what surrounds the viewport: with a view 300 high and a viewport of 296,
    // asking for 200 resizes the view to 204.
    const int nExtra = m_pView->height() - m_pView->viewport()->height();
    m_pView->resize(m_pView->width(), nHeight + nExtra);
    Settle();
}

bool CHexViewFixture::Activate()
{
    m_pView->activateWindow();
    if (!QTest::qWaitForWindowActive(m_pView))
        return false;
    m_pView->setFocus();
    return QTest::qWaitFor([this] { return m_pView->hasFocus(); });
}

int CHexViewFixture::Reads() const
{
    int n = 0;
    for (const SSimCommand& cmd : m_pAdapter->Commands())
        n += cmd.nCode == 1001;
    return n;
}

// Returns the code 1000 commands without the preamble's two addresses. For 0x82BE, 0x82B6, 0x8123
// the list holds just the last; one byte lacking that pair directly before it empties the whole
// result.
QList<SSimCommand> CHexViewFixture::Writes() const
{
    QList<SSimCommand> writes;
    const auto commands = m_pAdapter->Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const SSimCommand& cmd = commands[i];
        if (cmd.nCode != 1000 || cmd.nParam[0] == 0x82BE || cmd.nParam[0] == 0x82B6)
            continue;
        // Every typed byte comes right after the access preamble.
        if (i < 2 || commands[i - 2].nParam[0] != 0x82BE || commands[i - 1].nParam[0] != 0x82B6)
            return {};
        writes.append(cmd);
    }
    return writes;
}

ReportList CHexViewFixture::UsbFailureMessages()
{
    return {{EReport::Error, 150u}, {EReport::Disconnected, 0u}};
}

void CHexViewFixture::OpenMenu(QContextMenuEvent::Reason reason, const QPoint& ptGlobal,
                               const std::function<void(QMenu*)>& inspect)
{
    // Polling starts before the event is sent, because a menu that runs its own loop would keep
    // sendEvent from returning. The qobject_cast yields null for other popups, which makes the
    // later static_cast valid.
    WhenVisible([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                [inspect](QWidget* p) { inspect(static_cast<QMenu*>(p)); });
    const QPoint ptLocal = m_pView->viewport()->mapFromGlobal(ptGlobal);
    QContextMenuEvent event(reason, ptLocal, ptGlobal);
    QApplication::sendEvent(m_pView->viewport(), &event);
}

QImage CHexViewFixture::Grab() const
{
    // Same format as ExpectedRows, since images of different formats never compare equal.
    return m_pView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

SHexColors CHexViewFixture::Colors() const
{
    return HexColors(m_pView->palette());
}

QRect CHexViewFixture::HexCell(int nRow, int nByte) const
{
    const CHexViewLayout& layout = m_pView->Layout();
    return QRect(layout.LineLeft() + int(layout.HexLeft(std::uint32_t(nByte))), nRow * int(layout.LineHeight()),
                 int(layout.Metrics().nDigitPairWidth), int(layout.LineHeight()));
}

QRect CHexViewFixture::CharCell(int nRow, int nByte) const
{
    const CHexViewLayout& layout = m_pView->Layout();
    return QRect(layout.LineLeft() + int(layout.CharLeft(std::uint32_t(nByte))), nRow * int(layout.LineHeight()),
                 int(layout.Metrics().nCharWidth), int(layout.LineHeight()));
}

QImage CHexViewFixture::ExpectedRows(const QSize& size, const std::vector<SExpectedRow>& rows) const
{
    const SHexColors colors = Colors();
    const CHexViewLayout& layout = m_pView->Layout();
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(colors.base);
    QPainter painter(&expected);
    painter.setFont(m_pView->Font());
    const int nAscent = painter.fontMetrics().ascent();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SExpectedRow& row = rows[i];
        std::vector<std::uint8_t> bytes = row.bytes;
        // FormatLine gets a bare pointer, so a short row is padded to a full line of 16.
        bytes.resize(16, 0);
        const QString strLine = FormatLine(row.nAddress, bytes.data(), row.nRead);
        // Characters of bytes read go in the text colour, everything else muted.
        QString strText(strLine.size(), QLatin1Char(' '));
        QString strMuted = strLine;
        for (int b = 0; b < row.nRead; ++b) {
            // Columns of the two hex digits and the character, with two extra columns from byte 8
            // on: byte 0 gives 11, 12 and 63, byte 8 gives 37, 38 and 71.
            for (const int k : {11 + 3 * b + (b >= 8 ? 2 : 0), 12 + 3 * b + (b >= 8 ? 2 : 0), 63 + b}) {
                strText[k] = strLine.at(k);
                strMuted[k] = QLatin1Char(' ');
            }
        }
        // drawText takes the baseline, hence the ascent. Both strings have equal length and start
        // here, so blanks in one leave room for the other's characters.
        const QPoint pt(layout.LineLeft(), int(i * layout.LineHeight()) + nAscent);
        painter.setPen(colors.muted);
        painter.drawText(pt, strMuted);
        painter.setPen(colors.text);
        painter.drawText(pt, strText);
    }
    return expected;
}
