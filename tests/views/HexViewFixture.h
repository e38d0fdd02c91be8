#pragma once
// Shared by the hex view suites: a simulated adapter in a link slot of the fixture's own, a
// log of what the view reports (queued, as the main window gets it), and one view under test
// (a region view, or a view over a source of the test's own).

#include "drive/ReportRelay.h"
#include "sim/SimBus.h"
#include "views/HexLinePainter.h"
#include "views/RegionViews.h"

#include <QContextMenuEvent>
#include <QList>
#include <QObject>
#include <QPair>

#include <QImage>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

constexpr std::uint32_t RAM_BASE = 0x8000;

enum class EReport
{
    Error,
    Disconnected,
};
using ReportList = QList<QPair<EReport, unsigned>>;

// Collects what the view reports to the main window, as the window gets it.
class CMessageLog : public QObject
{
public:
    CMessageLog();
    const std::shared_ptr<CReportRelay>& Relay() const { return m_pRelay; }
    ReportList m_messages;

private:
    std::shared_ptr<CReportRelay> m_pRelay;
};

// Lets posted update requests and messages run; no time passes.
void Settle();

// Pixels of exactly that colour in a rectangle of the image.
int CountColor(const QImage& image, const QRect& rc, const QColor& color);

// One row of an expected picture: the bytes of the line at nAddress, of which nRead were read.
struct SExpectedRow
{
    std::uint32_t nAddress = 0;
    std::vector<std::uint8_t> bytes;
    int nRead = 0;
};

// Runs action on the first widget that find returns visible, polling from the event loop (so
// it works while a modal dialog or popup runs its own loop).
void WhenVisible(std::function<QWidget*()> find, std::function<void(QWidget*)> action);

class CHexViewFixture
{
protected:
    void InitFixture();
    void CleanupFixture();

    CHexViewBase* MakeView(unsigned nId = IDR_RAM_INTERNAL_VIEW, int nWidth = 800);
    // A plain hex view over pSource, shown like a region view.
    CHexViewBase* MakeView(std::shared_ptr<CByteSource> pSource, int nWidth = 800);
    void SetViewportHeight(int nHeight);
    bool Activate();
    int Reads() const;
    QList<SSimCommand> Writes() const;  // byte writes other than the preamble, each after one
    static ReportList UsbFailureMessages();
    void OpenMenu(QContextMenuEvent::Reason reason, const QPoint& ptGlobal,
                  const std::function<void(QMenu*)>& inspect);
    // A paint of the viewport (it reads the drive).
    QImage Grab() const;
    SHexColors Colors() const;
    // Viewport cells of byte nByte of row nRow: its two hex digits and its character.
    QRect HexCell(int nRow, int nByte) const;
    QRect CharCell(int nRow, int nByte) const;
    // The rows drawn with drawText in the view's colours: address, separator and bytes not
    // read muted, the rest in the text colour; no marks.
    QImage ExpectedRows(const QSize& size, const std::vector<SExpectedRow>& rows) const;

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    SharedControllerPtr m_pLink;
    std::unique_ptr<CMessageLog> m_pLog;
    CHexViewBase* m_pView = nullptr;

private:
    CHexViewBase* ShowView(int nWidth);
};
