// The soak's transfers: downloads and uploads through their dialogs (the file question
// answered by the soak), and write scripts through the main frame's command.

#include "soak/SoakRunner.h"

#include "app/MainFrame.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "drive/DriveWriteDlgBar.h"
#include "platform/NumEdit.h"
#include "platform/StatusCodes.h"
#include "res/Menus.h"
#include "usb/SharedController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>

#include <algorithm>
#include <map>

namespace {

// A transfer dialog of the frame whose file question the soak answers.
template <class TDialog>
TDialog* Answering(CMainFrame* pFrame, const QString& strAnswer)
{
    auto* pDlg = new TDialog(pFrame, pFrame->DriveLink());
    // The lambda holds its own copy of the path, since the dialog may call it after this function
    // has returned. Whatever the question is, the answer is this one path.
    pDlg->SetFileChooser([strAnswer](QWidget*, const SFileQuestion&) { return strAnswer; });
    return pDlg;
}

void SetText(QLineEdit* pEdit, const QString& strText)
{
    pEdit->setText(strText);
}

void Click(QAbstractButton* pButton)
{
    // QAbstractButton::click does nothing on a disabled button, so a greyed control stays
    // untouched just as it would under the mouse.
    pButton->click();
}

bool Has(const std::vector<unsigned>& codes, unsigned nCode)
{
    return std::find(codes.begin(), codes.end(), nCode) != codes.end();
}

} // namespace

// Runs a random range through the download dialog, to its end or cut short by Cancel, then
// compares what is on disk with the drive. How much of the file must be there depends on whether
// the step was cancelled or showed a failure.
void CSoakRunner::OpDownload(bool bCancel)
{
    // Any window, the ROM included; mostly small ranges, now and then a large one.
    const int nWindow = Random(0, 2);
    // The three windows are 0x80000 to 0x9FFFF, 0x8000 to 0xFFFF and 0x400000 to 0x43FFFF.
    const std::uint32_t nBase = nWindow == 0 ? 0x80000 : nWindow == 1 ? 0x8000 : 0x400000;
    const std::uint32_t nSize = nWindow == 0 ? 0x20000 : nWindow == 1 ? 0x8000 : 0x40000;
    // The large case is capped by the window: 0x8000 bytes in the one at 0x8000, 0x10000 in the
    // other two. The count therefore never exceeds nSize, and the unsigned subtraction for the
    // start cannot wrap.
    const std::uint32_t nCount = std::uint32_t(Random(1, Chance(10) ? int(std::min<std::uint32_t>(nSize, 0x10000)) : 0x1000));
    // Both bounds are inclusive, so a range may end on the window's last byte: 0x1000 bytes at
    // 0x8000 + 0x7000 end at 0xFFFF.
    const std::uint32_t nStart = nBase + std::uint32_t(Random(0, int(nSize - nCount)));
    const QString strFile = NewFile("download");

    auto* pDlg = Answering<CDriveDownloadDlg>(m_pFrame, strFile);
    pDlg->show();
    SetText(pDlg->StartEdit(), Hex(nStart));
    if (Chance(50)) {
        Click(pDlg->EndAddrRadio());
        // The end address is inclusive, so a range of one byte has the same start and end.
        SetText(pDlg->EndEdit(), Hex(nStart + nCount - 1));
    } else {
        Click(pDlg->LengthRadio());
        SetText(pDlg->LengthEdit(), Chance(50) ? Hex(nCount) : QString::number(nCount));
    }
    Click(pDlg->ActionButton());
    if (bCancel) {
        // Zero to three rounds of events make the cancel land at varying moments, the earliest
        // before this loop has delivered anything.
        for (int i = Random(0, 3); i > 0; --i)
            QCoreApplication::processEvents();
    } else {
        WaitUntil([pDlg] { return !pDlg->IsWorkerRunning(); });
    }
    Click(pDlg->CancelButton());  // stops a running worker and waits for it
    Settle();
    delete pDlg;

    // A download cut short keeps its chunks beside the name, which it never touches.
    bool bExists = false;
    std::vector<std::uint8_t> file = ReadWholeFile(strFile, bExists);
    const QString strPartial = strFile + QStringLiteral(".partial");
    bool bPartial = false;
    const std::vector<std::uint8_t> partial = ReadWholeFile(strPartial, bPartial);
    if (bExists && bPartial)
        m_report.Violation(QStringLiteral("a download at %1 left both its file and a partial file").arg(Hex(nStart)));
    // Of a 0x100 byte range a partial file may hold at most 0xFF; with the whole range in it the
    // data belongs under the final name.
    if (bPartial && partial.size() >= nCount)
        m_report.Violation(QStringLiteral("a download at %1 kept a partial file of the whole range").arg(Hex(nStart)));
    // From here the partial file stands in for the missing one, so one content check serves both.
    // With neither on disk the vector is empty and the comparison is skipped.
    if (!bExists)
        file = partial;
    // A cancelled or failed download may stop at any size, so the full count is demanded only when
    // neither happened.
    if (!bCancel && !StepFailed() && file.size() != nCount)
        m_report.Violation(QStringLiteral("a download of %1 bytes at %2 reported no failure but saved %3")
                               .arg(nCount).arg(Hex(nStart)).arg(file.size()));
    // The length is tested first, so the shadow is not asked for more than the range. A shorter
    // file is compared with as many bytes from nStart as it has.
    if (file.size() > nCount || (!file.empty() && file != m_pShadow->Now(nStart, std::uint32_t(file.size()))))
        m_report.Violation(QStringLiteral("the file of a download at %1 differs from the drive").arg(Hex(nStart)));
    m_pShadow->CheckOutside(m_report, {});
    QFile::remove(strFile);
    QFile::remove(strPartial);
}

// Writes a random file, sends it through the upload dialog and compares the drive with the bytes
// the chosen range should receive. A complete run must leave them all; a cut one may leave a
// leading part, with the old bytes after it.
void CSoakRunner::OpUpload(bool bCancel)
{
    const int nMode = Random(0, 2);  // file length, end address, length
    const std::uint32_t nFile = std::uint32_t(Chance(10) ? Random(1, 0x4000) : Random(1, 0x600));
    // Outside file length mode the range may be up to 16 bytes shorter or 64 longer than the file,
    // but at least one byte: a 10 byte file with -16 gives 1.
    const std::uint32_t nCount = nMode == 0 ? nFile : std::uint32_t(std::max(1, int(nFile) + Random(-16, 64)));
    std::uint32_t nWindowEnd = 0;
    // Room is asked for nCount rather than nFile, so that the zero padding fits into the window
    // too.
    const std::uint32_t nStart = RandomRamAddress(nCount, nWindowEnd);
    const std::vector<std::uint8_t> bytes = RandomBytes(nFile);
    const QString strFile = NewFile("upload");
    {
        // The block ends the life of the QFile, which closes and flushes it before the dialog
        // opens the same path.
        QFile file(strFile);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
            m_report.Violation(QStringLiteral("the soak cannot write its upload file"));
    }
    // The file is cut to the range first: 0x20 bytes into a range of 0x18 leave the first 0x18,
    // into a range of 0x30 all of them plus 0x10 zeros.
    std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + std::min(nFile, nCount));
    expected.resize(nCount, 0);  // a short file is padded with zeros

    auto* pDlg = Answering<CDriveUploadDlg>(m_pFrame, strFile);
    pDlg->show();
    if (Chance(50))
        pDlg->VerifyCheck()->click();
    SetText(pDlg->StartEdit(), Hex(nStart));
    if (nMode == 1) {
        Click(pDlg->EndAddrRadio());
        SetText(pDlg->EndEdit(), Hex(nStart + nCount - 1));
    } else if (nMode == 2) {
        Click(pDlg->LengthRadio());
        SetText(pDlg->LengthEdit(), Hex(nCount));
    } else {
        Click(pDlg->FileLengthRadio());
    }
    Click(pDlg->ActionButton());
    if (bCancel) {
        for (int i = Random(0, 3); i > 0; --i)
            QCoreApplication::processEvents();
    } else {
        WaitUntil([pDlg] { return !pDlg->IsWorkerRunning(); });
    }
    Click(pDlg->CancelButton());
    Settle();
    // Taken before the dialog is deleted, because the verify reports below quote it.
    const QString strToolTip = pDlg->toolTip();
    delete pDlg;

    const bool bUsbError = Has(m_codes, STATUS_USB_ERROR);
    // A verify failure without a USB error is checked from both sides: the upload itself must be
    // in the drive, yet the plain bytes must differ from the file, or verify had nothing to
    // complain about.
    const bool bVerifyFailed = Has(m_codes, STATUS_VERIFY_FAILED);
    if (!bCancel && !StepFailed() && !m_pShadow->Holds(nStart, expected))
        m_report.Violation(QStringLiteral("an upload of %1 bytes at %2 reported no failure but is not in the drive")
                               .arg(nCount).arg(Hex(nStart)));
    else if (!m_pShadow->HoldsPrefixOf(nStart, expected))
        m_report.Violation(QStringLiteral("an upload at %1 left bytes that are neither its own nor the old ones")
                               .arg(Hex(nStart)));
    // Verify reads only after a whole upload; its own access preamble rewrites 0x82B6 and
    // 0x82BE, which it compares against that value, so an upload over them does not fail there.
    if (bVerifyFailed && !bUsbError && !m_pShadow->Holds(nStart, expected))
        m_report.Violation(QStringLiteral("a whole upload (verify: %1) is not in the drive").arg(strToolTip));
    else if (bVerifyFailed && !bUsbError && m_pShadow->Now(nStart, nCount) == expected)
        m_report.Violation(QStringLiteral("verify failed (%1) but the drive holds the file").arg(strToolTip));
    // Just the uploaded range, padding included, is exempt from the check for stray changes.
    m_pShadow->CheckOutside(m_report, {{nStart, nCount}});
    QFile::remove(strFile);
}

// Builds a random script together with a list of the writes it stands for, runs it from the menu
// command and then replays the list over the old memory to find a state that matches the drive. On
// some runs the write bar and Reconnect are tried meanwhile.
void CSoakRunner::OpScript()
{
    struct SWrite
    {
        std::uint32_t nAddress;
        std::vector<std::uint8_t> bytes;
    };
    QByteArray text;
    std::vector<SWrite> writes;
    const int nLines = Chance(15) ? Random(100, 400) : Random(1, 30);
    // The index of the bad line, or -1, which the loop never reaches, for a good script.
    const int nBroken = Chance(30) ? Random(0, nLines - 1) : -1;
    unsigned nBrokenCode = 0;
    for (int i = 0; i < nLines; ++i) {
        if (i == nBroken) {
            // The order matters, as the index picks the expected code: the first three fail on the
            // address, the rest on the value. 0xFFFF and 0x43FFFF are valid for one byte, but
            // their 16-bit values would run past the window.
            static const char* const kBad[] = {"0x100 0x12", "0xFFFF 0x1234", "0x43FFFF 0x0102", "0x8000 0xZZ",
                                               "0x400000 0x12345", "0x8000 70000"};
            const int nBad = Random(0, 5);
            nBrokenCode = nBad < 3 ? STATUS_INVALID_ADDRESS : STATUS_INVALID_DATA;
            text += kBad[nBad];
            text += Chance(20) ? "\r\n" : "\n";
            break;  // the run writes nothing, whatever follows
        }
        // Blank and comment lines are skipped.
        if (Chance(5))
            text += Chance(50) ? "\n" : "# soak\n";
        const bool b16 = Chance(30);
        std::uint32_t nWindowEnd = 0;
        const std::uint32_t nAddress = RandomRamAddress(b16 ? 2 : 1, nWindowEnd);
        // A script line names no width, so the value decides it: 200 is one byte, 300 is two. The
        // 16-bit values thus start at 0x100.
        const int nValue = b16 ? Random(0x100, 0xFFFF) : Random(0, 0xFF);
        // A 16-bit value goes to the drive high byte first.
        SWrite w{nAddress, b16 ? std::vector<std::uint8_t>{std::uint8_t(nValue >> 8), std::uint8_t(nValue)}
                               : std::vector<std::uint8_t>{std::uint8_t(nValue)}};
        writes.push_back(w);
        // Hex is padded to the full width, so 5 becomes 0x05; the decimal form is left unpadded.
        const QByteArray value = Chance(30) ? QByteArray::number(nValue)
                                            : "0x" + QByteArray::number(nValue, 16).rightJustified(b16 ? 4 : 2, '0');
        text += "0x" + QByteArray::number(nAddress, 16) + ' ' + value + '\n';
    }
    {
        QFile file(m_strScriptPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            m_report.Violation(QStringLiteral("the soak cannot write its script"));
    }
    // While it runs, the technician may try the write bar (cut off from commands then) or
    // Reconnect (grey then): neither may reach the drive or replace the run's link.
    const bool bTryBar = Chance(30);
    const bool bTryReconnect = Chance(20);
    // The bar aims at the top 256 bytes of the upper window, 0x43FF00 to 0x43FFFF.
    const std::uint32_t nBarAddress = 0x43FF00 + std::uint32_t(Random(0, 0xFF));
    const int nBarValue = Random(0, 0xFF);
    bool bBarTried = false;
    bool bBarRouted = false;
    bool bReconnectTried = false;
    m_pFrame->Actions(ID_DRIVE_WRITE_SCRIPT).front()->trigger();
    // The condition also acts: it is called again after each round of events, and the two flags
    // limit each attempt to one. The end of the run is tested first, so nothing is tried once the
    // script is seen to have stopped.
    WaitUntil([&] {
        if (!m_pFrame->IsScriptRunning())
            return true;
        if (bTryBar && !bBarTried) {
            bBarTried = true;
            CDriveWriteDlgBar* pBar = m_pFrame->DriveWriteBar();
            // Read before the click, because it decides later whether the bar's address may have
            // changed.
            bBarRouted = pBar->IsRouted();
            SetText(pBar->AddressEdit(), Hex(nBarAddress));
            SetText(pBar->DataEdit(), Hex(std::uint32_t(nBarValue)));
            Click(pBar->WriteButton());
        }
        if (bTryReconnect && !bReconnectTried) {
            bReconnectTried = true;
            m_bReconnected = true;  // should the run have ended meanwhile, it really reconnects
            const UsbControllerPtr pBefore = m_pFrame->Link().Current();
            m_pFrame->Actions(ID_USB_RECONNECT).front()->trigger();
            // The run is asked about again after the trigger, since a new link is legitimate once
            // the script has ended.
            if (m_pFrame->Link().Current() != pBefore && m_pFrame->IsScriptRunning())
                m_report.Violation(QStringLiteral("Reconnect replaced the link under a running script"));
        }
        return false;
    });
    Settle();

    // The drive after the first j writes, at every address any write touches.
    std::vector<SSoakRange> touched;
    // Starts with the old value of each touched address. emplace keeps the first entry, so writes
    // that overlap share one, and the replay lets the later write win as it does in the drive.
    std::map<std::uint32_t, std::uint8_t> state;
    for (const SWrite& w : writes) {
        touched.push_back({w.nAddress, std::uint32_t(w.bytes.size())});
        for (std::uint32_t i = 0; i < w.bytes.size(); ++i)
            state.emplace(w.nAddress + i, m_pShadow->Old(w.nAddress + i));
    }
    // Compares the drive with the current replay state. The preamble's addresses may hold the
    // preamble value instead, as accesses to the drive rewrite them.
    auto holds = [&] {
        for (const auto& [a, v] : state) {
            const std::uint8_t now = m_pShadow->Now(a, 1)[0];
            if (now != v && !(IsPreambleAddress(a) && now == SOAK_PREAMBLE_VALUE))
                return false;
        }
        return true;
    };
    const bool bUsbError = Has(m_codes, STATUS_USB_ERROR);
    // A script with a bad line is refused whole before its first write: the drive is as it was.
    bool bMatched = holds() && (bUsbError || writes.empty() || nBrokenCode != 0);
    // Replays the script line by line. After a USB error a match at any point will do: three
    // writes allow four states, none to all three. Without one, only the state after the last
    // write counts.
    for (const SWrite& w : writes) {
        if (nBrokenCode != 0)
            break;
        for (std::uint32_t i = 0; i < w.bytes.size(); ++i)
            state[w.nAddress + i] = w.bytes[i];
        // The reference makes the address comparison find the last element itself, even if an
        // equal write came earlier.
        if (!bMatched && (bUsbError || &w == &writes.back()))
            bMatched = holds();
    }
    if (!bMatched)
        m_report.Violation(nBrokenCode != 0 ? QStringLiteral("a script with a bad line wrote to the drive")
                           : bUsbError      ? QStringLiteral("a failed script left the drive in no state between its lines")
                                            : QStringLiteral("a script of %1 good lines is not in the drive").arg(writes.size()));
    // With a USB error in the step the refusal code is not demanded.
    if (nBrokenCode != 0 && !bUsbError)
        ExpectStatus(nBrokenCode);
    if (bBarTried && bBarRouted)
        touched.push_back({nBarAddress, 1});  // the bar was routed: the script was ending
    m_pShadow->CheckOutside(m_report, touched);
}

// Picks a start in one of the two RAM windows from which nRoom bytes fit, and hands back that
// window's last address. nRoom must be at least 1 and no larger than the window, or the unsigned
// subtractions wrap.
std::uint32_t CSoakRunner::RandomRamAddress(std::uint32_t nRoom, std::uint32_t& nWindowEnd)
{
    const bool bInternal = Chance(40);
    const std::uint32_t nBase = bInternal ? 0x8000 : 0x400000;
    const std::uint32_t nSize = bInternal ? 0x8000 : 0x40000;
    nWindowEnd = nBase + nSize - 1;
    // Now and then right at an edge of the window, or over the preamble's addresses.
    switch (Random(0, 9)) {
    case 0: return nBase;
    // The last start that still fits: two bytes in the lower window give 0xFFFE.
    case 1: return nBase + nSize - nRoom;
    // Starts at the first preamble address or up to eight bytes before it, but no further back
    // than nRoom, so the range covers it or ends just short of it. The upper window falls through
    // to the ordinary pick.
    case 2:
        if (bInternal)
            return std::max<std::uint32_t>(nBase, SOAK_PREAMBLE_A - std::uint32_t(Random(0, int(std::min(nRoom, 8u)))));
        break;
    default: break;
    }
    return nBase + std::uint32_t(Random(0, int(nSize - nRoom)));
}

std::vector<std::uint8_t> CSoakRunner::RandomBytes(std::uint32_t nCount)
{
    std::vector<std::uint8_t> bytes(nCount);
    for (std::uint8_t& b : bytes)
        b = std::uint8_t(Random(0, 255));
    return bytes;
}

QString CSoakRunner::NewFile(const char* pszStem)
{
    // One counter serves all stems and is raised first, so names in the folder do not repeat:
    // download-1.bin may be followed by upload-2.bin.
    return m_dir.filePath(QStringLiteral("%1-%2.bin").arg(QLatin1String(pszStem)).arg(++m_nFile));
}
