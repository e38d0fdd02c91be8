// The main frame's snapshots and compare: the snapshot read on its worker, the Snapshots pane
// over the session's list, dumps opened from files, and "Compare with…" with its Differences
// pane.

#include "app/MainFrame.h"

#include "app/ChildFrame.h"
#include "app/DifferencesDock.h"
#include "app/DocTemplate.h"
#include "app/DumpFileDlg.h"
#include "app/FrameCommands.h"
#include "app/SnapshotsDock.h"
#include "drive/ActivityLog.h"
#include "drive/DownloadTarget.h"
#include "drive/LabelSet.h"
#include "drive/MemoryMap.h"
#include "drive/ReportRelay.h"
#include "platform/NumberParse.h"
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/Menus.h"
#include "res/StringTable.h"
#include "views/CompareSession.h"
#include "views/DifferencesModel.h"
#include "views/FileSource.h"
#include "views/HexViewBase.h"
#include "views/RegionViews.h"
#include "views/SnapshotList.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

#include <algorithm>

namespace {

// Reads ranges of the drive into snapshots on a worker thread, opens dump files as snapshots, and
// compares a window's bytes with either. Taking a snapshot and comparing a live window share one
// read: StartSnapshotRead starts it, FinishSnapshot joins it, and m_pCompareReference decides
// whether the bytes become a list entry or one side of a compare. A window that shows a snapshot
// is compared at once from memory. BeginCompare gives one session to the view and the Differences
// model, and m_pComparedView remembers the window until StopComparing.
struct SRegion
{
    // Serves twice: OpenSnapshot makes the child frame from it, and RegionName loads the document
    // string of the same number.
    unsigned nTemplateId;
    // Both ends belong to the window, so code that needs an end past the last byte adds 1.
    SMemoryWindow window;
};

constexpr SRegion kRegions[] = {
    {IDR_RAM_INTERNAL_VIEW, WINDOW_RAM_INTERNAL},
    {IDR_ROM_VIEW, WINDOW_ROM},
    {IDR_RAM_EXTERNAL_VIEW, WINDOW_RAM_EXTERNAL},
};

// Null when the address lies in none of the windows. OpenDump refuses such an address, RegionName
// gives an empty name and OpenSnapshot falls back to the internal RAM template.
const SRegion* RegionOf(std::uint32_t nAddress)
{
    for (const SRegion& region : kRegions) {
        if (nAddress >= region.window.nFirst && nAddress <= region.window.nLast)
            return &region;
    }
    return nullptr;
}

// "RAM internal": the region's document name.
QString RegionName(const SRegion* pRegion)
{
    // value(1) gives an empty string when the document string has too few parts, so a short
    // resource yields no name.
    return pRegion != nullptr ? CDocTemplate::ParseDocString(LoadString(pRegion->nTemplateId)).value(1).trimmed()
                              : QString();
}

QString Hex(std::uint32_t n)
{
    // Upper-case digits after a lower-case prefix: 43981 gives 0xABCD.
    return QString::asprintf("0x%X", unsigned(n));
}

} // namespace

void CMainFrame::CreateSnapshotDocks()
{
    // The models now; the panes when first shown, so that start-up builds none of them.
    m_pSnapshots = new CSnapshotList(this);
    m_pDifferences = new CDifferencesModel(this);
    m_pDifferences->SetLabelProvider([pLabels = QPointer<CLabelSet>(m_pLabels)](std::uint32_t nAddress) {
        return pLabels ? pLabels->NameAt(nAddress) : QString();
    });
    connect(m_pLabels, &CLabelSet::Changed, m_pDifferences, &CDifferencesModel::RefreshLabels);
    // Esc stops a snapshot read wherever the focus is, as it stops a search.
    m_pSnapshotStop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Off while no read runs. The search has an Esc shortcut of its own, and when two enabled
    // shortcuts share a key Qt reports the press as ambiguous and does not emit activated.
    m_pSnapshotStop->setEnabled(false);
    connect(m_pSnapshotStop, &QShortcut::activated, this, &CMainFrame::CancelSnapshot);
}

// Makes the pane on the first call and returns the same one afterwards. It starts hidden; showing
// it is left to ShowSnapshotDock.
CSnapshotsDock* CMainFrame::EnsureSnapshotsDock()
{
    if (m_pSnapshotsDock != nullptr)
        return m_pSnapshotsDock;
    m_pSnapshotsDock = new CSnapshotsDock(m_pSnapshots, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pSnapshotsDock);
    m_pSnapshotsDock->hide();
    connect(m_pSnapshotsDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_pSnapshotsDock, &CSnapshotsDock::OpenRequested, this, &CMainFrame::OpenSnapshot);
    connect(m_pSnapshotsDock, &CSnapshotsDock::CompareRequested, this, &CMainFrame::CompareActiveWith);
    connect(m_pSnapshotsDock, &CSnapshotsDock::SaveRequested, this, &CMainFrame::OnSaveSnapshot);
    connect(m_pSnapshotsDock, &CSnapshotsDock::DeleteRequested, this, &CMainFrame::DeleteSnapshot);
    connect(m_pSnapshotsDock, &CSnapshotsDock::CancelRequested, this, &CMainFrame::CancelSnapshot);
    // A pane first made during a read has missed the busy state that UpdateSnapshotCommands sends
    // out, so it is told here.
    m_pSnapshotsDock->SetBusy(IsSnapshotRunning());
    return m_pSnapshotsDock;
}

// Built on demand like the Snapshots pane, and over a model that exists already, so a session can
// be set before the pane does.
CDifferencesDock* CMainFrame::EnsureDifferencesDock()
{
    if (m_pDifferencesDock != nullptr)
        return m_pDifferencesDock;
    m_pDifferencesDock = new CDifferencesDock(m_pDifferences, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pDifferencesDock);
    m_pDifferencesDock->hide();
    connect(m_pDifferencesDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_pDifferencesDock, &CDifferencesDock::GoTo, this, &CMainFrame::OnDifferenceChosen);
    connect(m_pDifferencesDock, &CDifferencesDock::StopRequested, this, &CMainFrame::StopComparing);
    return m_pDifferencesDock;
}

void CMainFrame::UpdateSnapshotCommands()
{
    // The list is made in CreateSnapshotDocks; an update that comes earlier has nothing to set.
    if (m_pSnapshots == nullptr)
        return;
    CHexViewBase* pView = ActiveView();
    // A snapshot read is a worker of its own: not beside a script or a search, one at a time.
    const bool bReadAllowed = pView != nullptr && !m_scriptRun.IsRunning() && !IsSnapshotRunning() && !IsFindRunning();
    // bReadAllowed already includes a non-null view, so the source is reached only when there is
    // one.
    m_pCommands->Enable(ID_DRIVE_TAKE_SNAPSHOT, bReadAllowed && pView->Source()->IsLive());
    // Needs no live window, unlike taking a snapshot: a snapshot's window can be compared from
    // memory.
    m_pCommands->Enable(ID_DRIVE_COMPARE, bReadAllowed);
    // Stepping works in the active window's own compare, while Stop below is on whenever some
    // window is compared, active or not.
    const bool bCompared = pView != nullptr && pView->Compare() != nullptr;
    for (const int nId : {ID_DRIVE_NEXT_DIFFERENCE, ID_DRIVE_PREVIOUS_DIFFERENCE})
        m_pCommands->Enable(nId, bCompared);
    m_pCommands->Enable(ID_DRIVE_STOP_COMPARE, m_pComparedView != nullptr);
    m_pCommands->Check(ID_VIEW_SNAPSHOTS, m_pSnapshotsDock != nullptr && !m_pSnapshotsDock->isHidden());
    m_pCommands->Check(ID_VIEW_DIFFERENCES, m_pDifferencesDock != nullptr && !m_pDifferencesDock->isHidden());
    m_pSnapshotStop->setEnabled(IsSnapshotRunning());
    if (m_pSnapshotsDock != nullptr)
        m_pSnapshotsDock->SetBusy(IsSnapshotRunning());
}

// True means the id was one of these, even if the command then did nothing; false means it was not
// handled here.
bool CMainFrame::OnSnapshotCommand(int nId)
{
    switch (nId) {
    case ID_DRIVE_TAKE_SNAPSHOT: OnTakeSnapshot(); return true;
    case ID_DRIVE_COMPARE: OnCompareWith(); return true;
    case ID_DRIVE_STOP_COMPARE: StopComparing(); return true;
    case ID_DRIVE_NEXT_DIFFERENCE: OnGotoDifference(true); return true;
    case ID_DRIVE_PREVIOUS_DIFFERENCE: OnGotoDifference(false); return true;
    case ID_FILE_OPEN_DUMP: OnFileOpenDump(); return true;
    case ID_VIEW_SNAPSHOTS:
        // The call also fills m_pSnapshotsDock, which the next lines use. A pane just made is
        // hidden, so the first use of the command shows it.
        if (EnsureSnapshotsDock()->isHidden())
            ShowSnapshotDock(m_pSnapshotsDock);
        else
            m_pSnapshotsDock->hide();
        UpdateCommandUI();
        return true;
    case ID_VIEW_DIFFERENCES:
        if (EnsureDifferencesDock()->isHidden())
            ShowSnapshotDock(m_pDifferencesDock);
        else
            m_pDifferencesDock->hide();
        UpdateCommandUI();
        return true;
    default: return false;
    }
}

void CMainFrame::ShowSnapshotDock(QDockWidget* pDock)
{
    // Only a hidden pane is sized. One already showing keeps the width the user gave it and is
    // just brought to the front.
    if (pDock->isHidden()) {
        ShowDock(pDock, true, 13);
        resizeDocks({pDock}, {width() / 2}, Qt::Horizontal);
    }
    pDock->raise();
}

// ---- The snapshot read -------------------------------------------------------------------------

bool CMainFrame::OnTakeSnapshot()
{
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr || m_scriptRun.IsRunning() || IsSnapshotRunning())
        return false;
    if (!pView->Source()->IsLive()) {
        OnSetNote(tr("Take Snapshot reads the drive; this window shows a snapshot"));
        return false;
    }
    // The whole source by default, with the last address included. SelectedRange's result is not
    // looked at below, so these values have to stand when there is no selection.
    std::uint32_t nFirst = pView->Source()->BaseAddress();
    std::uint32_t nLast = pView->Source()->EndAddress() - 1;
    pView->SelectedRange(nFirst, nLast);  // the selection when there is one
    // With no reference set, FinishSnapshot keeps the bytes as a snapshot; one left here would
    // turn this read into a compare.
    m_pCompareReference.reset();
    return StartSnapshotRead(pView, nFirst, nLast);
}

// Starts the worker on nFirst to nLast, both included. The caller settles m_pCompareReference
// beforehand: set for a compare, empty for a snapshot.
bool CMainFrame::StartSnapshotRead(CHexViewBase* pView, std::uint32_t nFirst, std::uint32_t nLast)
{
    if (m_scriptRun.IsRunning() || IsSnapshotRunning() || IsFindRunning()) {
        // A refused read drops the reference, or the next snapshot would be taken for this
        // compare.
        m_pCompareReference.reset();
        return false;
    }
    m_snapshotCancel = CCancelToken();
    m_pSnapshotReport = std::make_shared<SSnapshotReport>();
    // The job is moved into the thread, so what FinishSnapshot needs later, the start, the
    // region's name and the view, is kept in members.
    m_nSnapshotStart = nFirst;
    m_strSnapshotRegion = RegionName(RegionOf(nFirst));
    m_pSnapshotView = pView;
    SSnapshotJob job;
    job.nStart = nFirst;
    job.nEnd = nLast;
    // Shared with the worker, which fills it; this side reads it only after the join.
    job.pReport = m_pSnapshotReport;
    job.cancel = m_snapshotCancel;
    job.pSink = std::make_shared<CRoutedSink>(m_pReports);
    job.pLink = m_link.Controllers();
    m_pSnapshotThread = std::make_unique<std::thread>(SnapshotThreadProc, std::move(job));
    UpdateCommandUI();
    return true;
}

// Only asks the worker to stop. The thread is still joined in FinishSnapshot, which keeps nothing
// of an incomplete read.
void CMainFrame::CancelSnapshot()
{
    if (IsSnapshotRunning())
        m_snapshotCancel.Cancel();
}

void CMainFrame::TearDownSnapshots()
{
    // Disconnected first, because a pane can still signal a change of visibility while the window
    // comes down, and that would run UpdateCommandUI on a frame being taken apart. Either pointer
    // is null if its pane was never shown.
    for (QObject* pSender : std::initializer_list<QObject*>{m_pSnapshotsDock, m_pDifferencesDock}) {
        if (pSender != nullptr)
            disconnect(pSender, nullptr, this, nullptr);
    }
    if (!IsSnapshotRunning())
        return;
    // Cancelled before the join, which would otherwise wait for the whole range to be read.
    m_snapshotCancel.Cancel();
    m_pSnapshotThread->join();
    m_pSnapshotThread.reset();
}

// Joins the worker and sends its bytes on: to BeginCompare when a reference was waiting, else into
// the list. Does nothing when TearDownSnapshots has already joined the thread.
void CMainFrame::FinishSnapshot()
{
    if (!IsSnapshotRunning())
        return;
    m_pSnapshotThread->join();
    m_pSnapshotThread.reset();
    // Moved out before the first return that follows, so that a read cut short leaves no reference
    // behind for the next one.
    const std::shared_ptr<CSnapshotSource> pReference = std::move(m_pCompareReference);
    UpdateCommandUI();
    // Not const, as the bytes are moved out of it below rather than copied.
    SSnapshotReport& report = *m_pSnapshotReport;
    // A read cut short has said so (its note); nothing is kept, nothing compared.
    if (!report.bComplete)
        return;
    if (pReference) {
        // The window may have closed during the read, and a compare has no place to show without
        // it.
        if (!m_pSnapshotView) {
            OnSetNote(tr("Not compared: the window was closed"));
            return;
        }
        const std::uint32_t nBase = m_nSnapshotStart;
        // StartCompare begins the read at the higher of the two bases, so this cannot go below
        // zero: a reference at 0x8000 and a read from 0x8100 give 0x100.
        const std::size_t nOffset = nBase - pReference->BaseAddress();
        const std::vector<std::uint8_t>& bytes = pReference->Bytes();
        // Cut to the bytes the read brought, so that both sides start at nBase and have the same
        // length. The read ends no later than the reference does, which keeps the slice inside it.
        std::vector<std::uint8_t> reference(bytes.begin() + std::ptrdiff_t(nOffset),
                                            bytes.begin() + std::ptrdiff_t(nOffset + report.bytes.size()));
        BeginCompare(m_pSnapshotView, m_strCompareName, nBase, std::move(reference), std::move(report.bytes));
        return;
    }
    SSnapshot snapshot;
    snapshot.strRegion = m_strSnapshotRegion;
    snapshot.time = report.time;
    snapshot.pSource = std::make_shared<CSnapshotSource>(m_nSnapshotStart, std::move(report.bytes));
    const int nRow = m_pSnapshots->Add(std::move(snapshot));
    ShowSnapshotDock(EnsureSnapshotsDock());
    // The snapshot was added without a name, so the note takes the one the list has for its row.
    OnSetNote(tr("%1 taken").arg(m_pSnapshots->At(nRow).strName));
}

// ---- The list's snapshots ------------------------------------------------------------------------

bool CMainFrame::OpenDump(const QString& strFile, const QString& strStart, QString& strWhy, bool& bStartAtFault)
{
    // Tells the caller which input to blame: true for the start address, false with strWhy set for
    // the file.
    bStartAtFault = false;
    std::uint32_t nStart = 0;
    // No address given means the active window's base, or the start of internal RAM when no window
    // is open.
    if (strStart.trimmed().isEmpty()) {
        CHexViewBase* pView = ActiveView();
        nStart = pView != nullptr ? pView->Source()->BaseAddress() : WINDOW_RAM_INTERNAL.nFirst;
    } else if (!ParseNumber(strStart.trimmed(), nStart)) {
        bStartAtFault = true;
        strWhy = tr("%1 is not an address").arg(strStart.trimmed());
        return false;
    }
    const SRegion* pRegion = RegionOf(nStart);
    if (pRegion == nullptr) {
        bStartAtFault = true;
        strWhy = tr("%1 is in no region of the drive").arg(Hex(nStart));
        return false;
    }
    if (strFile.trimmed().isEmpty()) {
        strWhy = tr("No file given");
        return false;
    }
    // The dump is bounded by the region that holds its start. The end passed is one past the last
    // byte, hence the 1 added to nLast.
    const std::shared_ptr<CFileSource> pDump =
        CFileSource::LoadDump(strFile, nStart, pRegion->window.nFirst, pRegion->window.nLast + 1, &strWhy);
    if (!pDump)
        return false;
    SSnapshot snapshot;
    snapshot.strName = QFileInfo(strFile).fileName();
    snapshot.strRegion = RegionName(pRegion);
    snapshot.time = QDateTime::currentDateTime();
    snapshot.strFileName = strFile;
    snapshot.pSource = pDump;
    const int nRow = m_pSnapshots->Add(std::move(snapshot));
    ShowSnapshotDock(EnsureSnapshotsDock());
    OpenSnapshot(nRow);
    return true;
}

void CMainFrame::OnFileOpenDump()
{
    CHexViewBase* pView = ActiveView();
    const QString strStart = Hex(pView != nullptr ? pView->Source()->BaseAddress() : WINDOW_RAM_INTERNAL.nFirst);
    // The callback hands OpenDump's outcome to the dialog, with strWhy and bStartAtFault to
    // explain a refusal.
    CDumpFileDlg dlg(this, tr("Open Dump"), strStart,
                     [this](const QString& strFile, const QString& strAt, QString& strWhy, bool& bStartAtFault) {
                         return OpenDump(strFile, strAt, strWhy, bStartAtFault);
                     });
    dlg.exec();
}

// Opens a window over the row's bytes, which it shares with the list. Null for a row out of range
// or a frame that came without a view.
CHexViewBase* CMainFrame::OpenSnapshot(int nRow)
{
    if (nRow < 0 || nRow >= m_pSnapshots->Count())
        return nullptr;
    const SSnapshot& snapshot = m_pSnapshots->At(nRow);
    const SRegion* pRegion = RegionOf(snapshot.pSource->BaseAddress());
    auto* pChild = new CChildFrame(nullptr, pRegion != nullptr ? pRegion->nTemplateId : IDR_RAM_INTERNAL_VIEW,
                                   windowIcon());
    CHexViewBase* pView = pChild->View();
    if (pView == nullptr) {
        // The frame has not reached AddChildFrame yet and was given no parent, so it has to be
        // deleted here.
        delete pChild;
        return nullptr;
    }
    pView->SetSource(snapshot.pSource);
    pChild->setWindowTitle(tr("%1 (snapshot, read-only)").arg(snapshot.strName));
    // A new name in the pane is the caption's too; the window keeps the bytes (and so the
    // source this looks for) as long as it is open.
    connect(m_pSnapshots, &QAbstractItemModel::dataChanged, pChild, [this, pChild, pSource = snapshot.pSource.get()] {
        // The source is looked up anew each time because rows shift as snapshots are removed.
        // After its own is removed there is no row, and the caption keeps the last name.
        if (const int n = m_pSnapshots->RowOf(pSource); n >= 0)
            pChild->setWindowTitle(tr("%1 (snapshot, read-only)").arg(m_pSnapshots->At(n).strName));
    });
    AddChildFrame(pChild);
    // The view windows' menu: its Drive menu compares and moves between differences.
    SetMenuResource(IDR_VIEW_MENU);
    return pView;
}

// An empty path, as from a file dialog that was cancelled, returns false without an error message.
bool CMainFrame::SaveSnapshot(int nRow, const QString& strPath)
{
    if (nRow < 0 || nRow >= m_pSnapshots->Count() || strPath.isEmpty())
        return false;
    const std::vector<std::uint8_t>& bytes = m_pSnapshots->At(nRow).pSource->Bytes();
    // As a download writes its file: through a temporary file that replaces the name whole.
    CDownloadTarget target(strPath);
    // SaveWhole runs only if Open succeeded; a failure of either is reported with the target's own
    // text.
    if (!target.Open() || !target.SaveWhole(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        OnSetError(STATUS_FILE_ERROR, target.ErrorText());
        return false;
    }
    OnSetNote(tr("%1 saved to %2").arg(m_pSnapshots->At(nRow).strName, QFileInfo(strPath).fileName()));
    return true;
}

void CMainFrame::OnSaveSnapshot(int nRow)
{
    if (nRow < 0 || nRow >= m_pSnapshots->Count())
        return;
    const QString strPath = m_chooseSnapshotFile(
        this, {EFileDialog::Save, LoadString(IDS_SAVE_FILE), m_pSnapshots->At(nRow).strName + QStringLiteral(".bin"),
               QString()});
    SaveSnapshot(nRow, strPath);
}

void CMainFrame::DeleteSnapshot(int nRow)
{
    // Windows that show it keep its bytes until they close.
    m_pSnapshots->Remove(nRow);
}

// ---- Compare ------------------------------------------------------------------------------------

void CMainFrame::OnCompareWith()
{
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr || m_scriptRun.IsRunning() || IsSnapshotRunning())
        return;
    QStringList choices;
    // Added in the list's order with the file entry last, so that a position among the choices is
    // also a row number.
    for (int i = 0; i < m_pSnapshots->Count(); ++i)
        choices << m_pSnapshots->At(i).strName;
    const QString strFile = tr("A file\u2026");
    choices << strFile;
    bool bOk = false;
    const QString strChoice =
        QInputDialog::getItem(this, tr("Compare with"), tr("Compare the window with:"), choices, 0, false, &bOk);
    if (!bOk)
        return;
    // With 3 snapshots, 0 to 2 are rows and 3 is the file entry.
    const int nRow = int(choices.indexOf(strChoice));
    if (nRow < m_pSnapshots->Count()) {
        CompareActiveWith(nRow);
        return;
    }
    CDumpFileDlg dlg(this, tr("Compare with a File"), Hex(pView->Source()->BaseAddress()),
                     [this](const QString& strPath, const QString& strAt, QString& strWhy, bool& bStartAtFault) {
                         return CompareActiveWithFile(strPath, strAt, strWhy, bStartAtFault);
                     });
    dlg.exec();
}

bool CMainFrame::CompareActiveWith(int nRow)
{
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr || nRow < 0 || nRow >= m_pSnapshots->Count())
        return false;
    // StartCompare copies what it needs of the reference, so the snapshot may be deleted from the
    // list while the drive is read.
    return StartCompare(pView, *m_pSnapshots->At(nRow).pSource, m_pSnapshots->At(nRow).strName);
}

// Compares with a dump without adding it to the Snapshots list. An empty address puts the file at
// the window's base.
bool CMainFrame::CompareActiveWithFile(const QString& strFile, const QString& strStart, QString& strWhy,
                                       bool& bStartAtFault)
{
    bStartAtFault = false;
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr)
        return false;
    const std::uint32_t nBase = pView->Source()->BaseAddress();
    std::uint32_t nStart = nBase;
    if (!strStart.trimmed().isEmpty() && !ParseNumber(strStart.trimmed(), nStart)) {
        bStartAtFault = true;
        strWhy = tr("%1 is not an address").arg(strStart.trimmed());
        return false;
    }
    // A start past either end is blamed on the address before the file is opened.
    if (nStart < nBase || nStart >= pView->Source()->EndAddress()) {
        bStartAtFault = true;
        strWhy = tr("%1 is not in this window's range").arg(Hex(nStart));
        return false;
    }
    // Bounded by the window's range, not by the whole region as in OpenDump, since bytes outside
    // the window have nothing to be compared with.
    const std::shared_ptr<CFileSource> pFile =
        CFileSource::LoadDump(strFile, nStart, nBase, pView->Source()->EndAddress(), &strWhy);
    if (!pFile)
        return false;
    return StartCompare(pView, *pFile, QFileInfo(strFile).fileName());
}

// Compares the part that the window and the reference have in common. For a live window true means
// only that the read began; the compare itself follows in FinishSnapshot.
bool CMainFrame::StartCompare(CHexViewBase* pView, const CSnapshotSource& reference, const QString& strName)
{
    if (m_scriptRun.IsRunning() || IsSnapshotRunning())
        return false;
    const CByteSource& source = *pView->Source();
    // In 64 bits, since the sum can pass 32: base 0xFFFF0000 with 0x10000 bytes ends at
    // 0x100000000, which would wrap to 0.
    const std::uint64_t nRefEnd = std::uint64_t(reference.BaseAddress()) + reference.Bytes().size();
    // The overlap runs from the higher base to the lower end. A window from 0x8000 to 0x10000 and
    // 0x1000 bytes at 0xC000 give 0xC000 to 0xD000, so nCount is 0x1000.
    const std::uint32_t nFirst = std::max(source.BaseAddress(), reference.BaseAddress());
    const std::uint64_t nEnd = std::min<std::uint64_t>(source.EndAddress(), nRefEnd);
    if (nEnd <= nFirst) {
        OnSetNote(tr("%1 holds no byte of this window's range").arg(strName));
        return false;
    }
    const std::uint32_t nCount = static_cast<std::uint32_t>(nEnd - nFirst);
    if (source.IsLive()) {
        // The whole range once, through the download's read; the repaints keep it current.
        m_pCompareReference = std::make_shared<CSnapshotSource>(reference.BaseAddress(), reference.Bytes());
        // Kept with the reference's copy until the read is done, when the arguments of this call
        // are long gone.
        m_strCompareName = strName;
        return StartSnapshotRead(pView, nFirst, nFirst + nCount - 1);
    }
    std::vector<std::uint8_t> image(nCount);
    // Read returns how many bytes it delivered; the image is cut to that, so that no filler zeros
    // count as data.
    image.resize(pView->Source()->Read(nFirst, image.data(), nCount));
    const std::size_t nOffset = nFirst - reference.BaseAddress();
    std::vector<std::uint8_t> bytes(reference.Bytes().begin() + std::ptrdiff_t(nOffset),
                                    reference.Bytes().begin() + std::ptrdiff_t(nOffset + nCount));
    BeginCompare(pView, strName, nFirst, std::move(bytes), std::move(image));
    return true;
}

// Both arrays begin at nBase and are moved into the session. It is reached from FinishSnapshot for
// a live window and straight from StartCompare for a snapshot's.
void CMainFrame::BeginCompare(CHexViewBase* pView, const QString& strName, std::uint32_t nBase,
                              std::vector<std::uint8_t> reference, std::vector<std::uint8_t> image)
{
    // One compare at a time: the Differences pane shows one.
    StopComparing();
    auto pSession = std::make_shared<CCompareSession>(strName, nBase, std::move(reference), std::move(image));
    // The model gets a bare pointer and no ownership; the shared pointer goes to the view on the
    // next line.
    m_pDifferences->SetSession(pSession.get());
    pView->SetCompare(pSession);
    m_pComparedView = pView;
    ShowSnapshotDock(EnsureDifferencesDock());
    UpdateCommandUI();
}

CHexViewBase* CMainFrame::ComparedView() const
{
    return m_pComparedView;
}

// Also runs with nothing compared, as BeginCompare calls it before each new compare.
void CMainFrame::StopComparing()
{
    // The compared window may have been closed since; the model and the commands are still reset
    // then.
    if (m_pComparedView)
        m_pComparedView->SetCompare(nullptr);
    m_pComparedView = nullptr;
    m_pDifferences->SetSession(nullptr);
    UpdateCommandUI();
}

// Moves within the active window's compare. When there is no further difference that way, a note
// says so and the search does not start over from the other end.
void CMainFrame::OnGotoDifference(bool bForward)
{
    CHexViewBase* pView = ActiveView();
    if (pView == nullptr || pView->Compare() == nullptr)
        return;
    if (!pView->GotoDifference(bForward))
        OnSetNote(bForward ? tr("No difference after the caret") : tr("No difference before the caret"));
}

void CMainFrame::OnDifferenceChosen(std::uint32_t nAddress)
{
    if (!m_pComparedView)
        return;
    // The MDI area activates frames, not views, so the frame that holds the compared view has to
    // be found first.
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList()) {
        auto* pChild = qobject_cast<CChildFrame*>(pWindow);
        if (pChild != nullptr && pChild->View() == m_pComparedView) {
            m_pMdiArea->setActiveSubWindow(pChild);
            break;
        }
    }
    m_pComparedView->ShowRange(nAddress, nAddress);
    // Takes the focus from the Differences pane, so that the keys act on the bytes just shown.
    m_pComparedView->setFocus();
}
