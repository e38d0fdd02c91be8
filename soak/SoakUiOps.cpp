// The soak's operations on the windows: repaints, scrolling and copying, a further window,
// bytes typed into a RAM view, single writes from the drive write bar, and ranges the
// dialogs refuse.

#include "soak/SoakRunner.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "drive/DriveWriteDlgBar.h"
#include "platform/NumEdit.h"
#include "platform/StatusCodes.h"
#include "res/Menus.h"
#include "views/CaretValues.h"
#include "views/HexViewBase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace {

// Delivers a press and a release directly to the widget, whether or not it has the focus.
// sendEvent returns after the event is handled and does not take ownership, so the events can live
// on the stack.
void Key(QWidget* pWidget, int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& strText = {})
{
    QKeyEvent press(QEvent::KeyPress, nKey, modifiers, strText);
    QCoreApplication::sendEvent(pWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, modifiers, strText);
    QCoreApplication::sendEvent(pWidget, &release);
}

void SetText(QLineEdit* pEdit, const QString& strText)
{
    pEdit->setText(strText);
}

void Click(QAbstractButton* pButton)
{
    pButton->click();
}

} // namespace

// Polls on the calling thread and has no time limit, so the condition must come true sooner or
// later. It is tested before the first delivery; if it already holds, no event is processed.
void CSoakRunner::WaitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The short sleep leaves processor time to the worker threads between rounds.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

// Creation order keeps the list stable when another window is activated. Windows that are not
// child frames, or have no view, are left out.
std::vector<CHexViewBase*> CSoakRunner::Views() const
{
    std::vector<CHexViewBase*> views;
    const auto windows = m_pFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* pWindow : windows) {
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow)) {
            if (CHexViewBase* pView = pChild->View())
                views.push_back(pView);
        }
    }
    return views;
}

void CSoakRunner::OpRepaint()
{
    // Invalidating makes the views read their lines again when Settle paints them, so the texts
    // compared below are fresh.
    for (CHexViewBase* pView : Views())
        pView->Invalidate();
    Settle();
    // Each view has just read its lines: the values at its caret are the drive's, as many of
    // them as the read brought (none when it could not read).
    for (CHexViewBase* pView : Views()) {
        const std::uint32_t nAddress = pView->Layout().BaseAddress() + std::uint32_t(pView->Layout().Caret());
        // Up to four bytes are shown, fewer near the end of the region: with the caret on the last
        // byte the room is 1.
        const std::uint32_t nRoom = std::min<std::uint32_t>(4, pView->Layout().EndAddress() - nAddress);
        const std::vector<std::uint8_t> bytes = m_pShadow->Now(nAddress, nRoom);
        bool bMatch = false;
        // A read cut short by a fault may have brought fewer bytes, so each count from 0 to nRoom
        // is accepted. With room for four, five texts are valid.
        for (std::uint32_t n = 0; n <= nRoom && !bMatch; ++n)
            bMatch = pView->CaretValuesText() == FormatCaretValues(nAddress, bytes.data(), int(n));
        if (!bMatch)
            m_report.Violation(QStringLiteral("the view shows \"%1\" at its caret, the drive holds %2")
                                   .arg(pView->CaretValuesText(), FormatCaretValues(nAddress, bytes.data(), int(nRoom))));
    }
    m_pShadow->CheckOutside(m_report, {});
}

// Moves a random view by scroll bar or keys, sometimes copies a selection, and now and then opens
// and closes a further window. None of it may change the drive.
void CSoakRunner::OpScroll()
{
    const std::vector<CHexViewBase*> views = Views();
    CHexViewBase* pView = views[std::size_t(Random(0, int(views.size()) - 1))];
    if (Chance(50)) {
        QScrollBar* pBar = pView->verticalScrollBar();
        pBar->setValue(Random(pBar->minimum(), pBar->maximum()));
    } else {
        static constexpr int kKeys[] = {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Up, Qt::Key_End};
        // Shift on some of the keys extends the selection instead of just moving the caret.
        for (int i = Random(1, 6); i > 0; --i)
            Key(pView, kKeys[Random(0, 4)], Chance(20) ? Qt::ShiftModifier : Qt::NoModifier);
        if (Chance(30)) {  // select and copy: the selection is read from the drive again
            Key(pView, Qt::Key_Right, Qt::ShiftModifier);
            Key(pView, Qt::Key_Down, Qt::ShiftModifier);
            Key(pView, Qt::Key_C, Qt::ControlModifier);
        }
    }
    // Another window on a region opened and closed again: nothing of it may stay behind.
    if (Chance(10)) {
        m_pFrame->OnCommand(ID_WINDOW_NEW);
        Settle();
        const auto windows = m_pFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        // Guards the three permanent views: the newest window is closed only if a fourth really
        // appeared.
        if (windows.size() > 3)
            windows.back()->close();  // its close box
    }
    Settle();
    // Searches the child objects rather than the window list, so a view that outlived its closed
    // window is counted as well.
    const auto alive = m_pFrame->MdiArea()->findChildren<CHexViewBase*>();
    if (Views().size() != 3 || alive.size() != 3)
        m_report.Violation(QStringLiteral("%1 view windows listed and %2 alive after a new one was closed")
                               .arg(Views().size())
                               .arg(alive.size()));
    m_pShadow->CheckOutside(m_report, {});
}

// Picks a view on one of the RAM bases by chance. The chance is drawn anew for each view: one at
// 0x8000 is taken in 40 of 100 cases, one at 0x400000 in 60, and other bases never match.
CHexViewBase* CSoakRunner::RamView()
{
    for (CHexViewBase* pView : Views()) {
        const std::uint32_t nBase = pView->Layout().BaseAddress();
        if (nBase == (Chance(40) ? 0x8000u : 0x400000u))
            return pView;
    }
    // When no draw matched, the view created last is used.
    return Views().back();
}

// Moves the caret about a RAM view, types two hex digits there and checks that the byte reached
// the drive. If the step failed, the old value may remain as well.
void CSoakRunner::OpTypeByte()
{
    CHexViewBase* pView = RamView();
    // The view's parent is its MDI window if the cast succeeds; that window is activated before
    // the view takes the focus.
    if (auto* pWindow = qobject_cast<QMdiSubWindow*>(pView->parentWidget() ? pView->parentWidget() : nullptr))
        m_pFrame->MdiArea()->setActiveSubWindow(pWindow);
    pView->setFocus();
    static constexpr int kKeys[] = {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Left};
    if (Chance(20))
        Key(pView, Chance(50) ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
    for (int i = Random(0, 8); i > 0; --i)
        Key(pView, kKeys[Random(0, 4)]);
    // Read before the digits are typed, since typing may move the caret on.
    const std::uint32_t nAddress = pView->Layout().BaseAddress() + std::uint32_t(pView->Layout().Caret());
    const int nValue = Random(0, 255);
    // Padded to two digits, because a byte takes both: 5 is typed as 05.
    const QString strDigits = QString::number(nValue, 16).rightJustified(2, QLatin1Char('0'));
    // The key code is the same for either case, b and B both giving Key_A + 1, while the text
    // carries the character as written.
    for (const QChar ch : Chance(50) ? strDigits.toUpper() : strDigits)
        Key(pView, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_A + (ch.toUpper().unicode() - u'A'),
            Qt::NoModifier, QString(ch));
    Settle();

    const std::vector<std::uint8_t> typed{std::uint8_t(nValue)};
    if (!StepFailed() && !m_pShadow->Holds(nAddress, typed))
        m_report.Violation(QStringLiteral("byte %1 typed at %2 is not in the drive").arg(Hex(nValue), Hex(nAddress)));
    else if (!m_pShadow->HoldsPrefixOf(nAddress, typed))
        m_report.Violation(QStringLiteral("a failed typed byte at %1 left another value").arg(Hex(nAddress)));
    m_pShadow->CheckOutside(m_report, {{nAddress, 1}});
}

// Sends one value through the write bar, valid or deliberately wrong. A refused entry must show
// its code and change nothing; an accepted one must be in the drive unless the step failed.
void CSoakRunner::OpWriteBar()
{
    CDriveWriteDlgBar* pBar = m_pFrame->DriveWriteBar();
    const bool b16 = Chance(30);
    std::uint32_t nWindowEnd = 0;
    std::uint32_t nAddress = RandomRamAddress(b16 ? 2 : 1, nWindowEnd);
    // The check box sets the width here, so a 16-bit value may be small: 5 is sent as 00 05.
    int nValue = Random(0, b16 ? 0xFFFF : 0xFF);
    QString strAddress = Hex(nAddress);
    QString strData = Chance(50) ? Hex(std::uint32_t(nValue)) : QString::number(nValue);
    unsigned nRefused = 0;
    // One write in five gets a special case; -1 leads to the default, which keeps the entry valid.
    switch (Chance(20) ? Random(0, 3) : -1) {
    case 0:
        strAddress = QStringLiteral("0x12");
        nRefused = STATUS_INVALID_ADDRESS;
        break;
    case 1:  // the window's last byte: a 16-bit write would leave the window
        // The address itself is changed along with the text, because an 8-bit write is valid here
        // and is checked at this place below.
        nAddress = nWindowEnd;
        strAddress = Hex(nWindowEnd);
        nRefused = b16 ? unsigned(STATUS_INVALID_ADDRESS) : 0u;
        break;
    case 2:
        strData = QStringLiteral("0x1G");
        nRefused = STATUS_INVALID_DATA;
        break;
    case 3:
        // One more than the width can hold.
        strData = Hex(b16 ? 0x10000 : 0x100);
        nRefused = STATUS_INVALID_DATA;
        break;
    default: break;
    }
    SetText(pBar->AddressEdit(), strAddress);
    SetText(pBar->DataEdit(), strData);
    // A click toggles the box, so it is made only when the state differs.
    if (pBar->SixteenBitsCheck()->isChecked() != b16)
        pBar->SixteenBitsCheck()->click();
    Click(pBar->WriteButton());
    Settle();

    if (nRefused != 0) {
        ExpectStatus(nRefused);
        m_pShadow->CheckOutside(m_report, {});
        return;
    }
    // A 16-bit value goes to the drive high byte first.
    const std::vector<std::uint8_t> bytes = b16 ? std::vector<std::uint8_t>{std::uint8_t(nValue >> 8), std::uint8_t(nValue)}
                                                : std::vector<std::uint8_t>{std::uint8_t(nValue)};
    if (!StepFailed() && !m_pShadow->Holds(nAddress, bytes))
        m_report.Violation(QStringLiteral("write bar value %1 at %2 is not in the drive").arg(strData, strAddress));
    else if (!m_pShadow->HoldsPrefixOf(nAddress, bytes))
        m_report.Violation(QStringLiteral("a failed write at %1 left another value").arg(strAddress));
    m_pShadow->CheckOutside(m_report, {{nAddress, std::uint32_t(bytes.size())}});
}

// Enters one bad range from the table into the matching dialog and expects its code, with the
// drive unchanged.
void CSoakRunner::OpBadRange()
{
    // Ranges the rules refuse before anything reaches the drive.
    struct SBad
    {
        bool bUpload;
        const char* pszStart;
        const char* pszEnd;  // null: by length
        const char* pszLength;
        unsigned nCode;
    };
    // Among these, 0x10000 lies one past the window's last byte. An upload is refused at 0x80000,
    // where downloads are allowed, and 0x20 bytes from 0x43FFF0 do not fit, as 0x10 remain there.
    static constexpr SBad kBad[] = {
        {false, "0x12", "0x20", nullptr, STATUS_INVALID_START},
        {false, "zz", "0x8010", nullptr, STATUS_INVALID_START},
        {false, "0x8010", "0x8000", nullptr, STATUS_INVALID_END},
        {false, "0x8000", "0x10000", nullptr, STATUS_INVALID_END},
        {false, "0x400000", nullptr, "0", STATUS_INVALID_LENGTH},
        {true, "0x80000", "0x80010", nullptr, STATUS_INVALID_START},
        {true, "0x43FFF0", nullptr, "0x20", STATUS_INVALID_LENGTH},
    };
    const SBad& bad = kBad[Random(0, int(std::size(kBad)) - 1)];
    // The cast gives both branches the common base type, which the conditional operator needs for
    // two unrelated dialog pointers.
    CTransferDlgBase* pDlg = bad.bUpload ? static_cast<CTransferDlgBase*>(new CDriveUploadDlg(m_pFrame, m_pFrame->DriveLink()))
                                         : new CDriveDownloadDlg(m_pFrame, m_pFrame->DriveLink());
    pDlg->show();
    SetText(pDlg->StartEdit(), QString::fromLatin1(bad.pszStart));
    // A null end selects entry by length, here and for the field filled in next.
    Click(bad.pszEnd ? pDlg->EndAddrRadio() : pDlg->LengthRadio());
    SetText(bad.pszEnd ? pDlg->EndEdit() : pDlg->LengthEdit(), QString::fromLatin1(bad.pszEnd ? bad.pszEnd : bad.pszLength));
    Click(pDlg->ActionButton());
    Click(pDlg->CancelButton());
    Settle();
    delete pDlg;
    ExpectStatus(bad.nCode);
    m_pShadow->CheckOutside(m_report, {});
}
