/*
 * Drives the main window through one random operation per step and checks afterwards that window,
 * link and adapter agree. Start() builds the bus, the adapter and the application and takes the
 * shadow. RunStep() then picks an operation, perhaps arms a fault or starts a cable pull, runs the
 * operation, joins the puller, settles the events and judges the step. Status codes and lost links
 * arrive through the frame's relay in members that RunStep() clears first. m_bPlugged carries over
 * between steps and says whether the adapter should be on the bus.
 */
#include "soak/SoakRunner.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MorvelApp.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "platform/StatusCodes.h"
#include "drive/ReportRelay.h"
#include "platform/Strings.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "usb/UsbTransport.h"
#include "views/HexViewBase.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

namespace {

// The order must match kOps, because RunStep() uses an EOp as an index into that table.
enum class EOp
{
    Repaint, Scroll, TypeByte, WriteBar, Download, DownloadCancel, Upload, UploadCancel,
    Script, FirmwareRam, Reconnect, Unplug, Replug, BadRange,
};

struct SOpInfo
{
    EOp op;
    const char* pszName;
    int nWeight;
    bool bPullable;  // a cable may be pulled during it
};

// The weights add up to 100, so each is a chance in percent before RunStep() overrides the pick.
// Reconnect, unplug and replug are not pullable: they set m_bPlugged or decide by it themselves.
constexpr SOpInfo kOps[] = {
    {EOp::Repaint, "repaint", 10, true},           {EOp::Scroll, "scroll", 10, true},
    {EOp::TypeByte, "typed byte", 10, true},       {EOp::WriteBar, "write bar", 10, true},
    {EOp::Download, "download", 12, true},         {EOp::DownloadCancel, "cancelled download", 4, true},
    {EOp::Upload, "upload", 12, true},             {EOp::UploadCancel, "cancelled upload", 4, true},
    {EOp::Script, "script", 10, true},             {EOp::FirmwareRam, "firmware RAM load", 3, true},
    {EOp::Reconnect, "reconnect", 4, false},       {EOp::Unplug, "unplug", 3, false},
    {EOp::Replug, "replug", 3, false},             {EOp::BadRange, "refused range", 5, true},
};

static_assert(std::size(kOps) == 14, "one count per operation");

} // namespace

CSoakRunner::CSoakRunner(std::uint32_t nSeed, CSoakReport& report) : m_report(report), m_rng(nSeed) {}

CSoakRunner::~CSoakRunner()
{
    // Destroying a thread that is still joinable would end the process, so the puller is joined
    // first.
    EndCablePull();
    Finish();
}

bool CSoakRunner::Start()
{
    if (!m_dir.isValid())
        return false;
    m_strScriptPath = m_dir.filePath(QStringLiteral("script.txt"));
    // Another device comes first on the bus, so that every connect probes past it.
    m_pBus = std::make_shared<CSimBus>();
    m_pBus->AddOtherDevice();
    m_pAdapter = m_pBus->AddAdapter();
    STransportSetup setup;
    setup.bSimulated = true;
    setup.pSimBus = m_pBus;
    setup.pTransport = m_pBus;
    m_pApp = std::make_unique<CMorvelApp>();
    if (!m_pApp->InitInstance(setup))
        return false;
    m_pFrame = m_pApp->MainFrame();
    // Counted as the frame handles them: queued behind the frame's own slots.
    m_pFrame->Reports()->Connect(&CReportRelay::StatusReported, this, [this](unsigned nStatus) { m_codes.push_back(nStatus); });
    m_pFrame->Reports()->Connect(&CReportRelay::LinkLost, this, [this] { ++m_nDisconnects; });
    m_pFrame->SetScriptFileChooser([this](QWidget*, const SFileQuestion&) { return m_strScriptPath; });
    Settle();
    const std::vector<CHexViewBase*> views = Views();
    if (views.size() != 3)
        return false;
    for (CHexViewBase* pView : views) {
        if (!pView->IsAutoRefresh())
            pView->OnAutoRefresh();  // the context menu's command
    }
    Settle();
    // Taken last, once the start-up events are handled, as the state the first step is compared
    // with.
    m_pShadow = std::make_unique<CSoakShadow>(m_pAdapter);
    return true;
}

void CSoakRunner::Finish()
{
    // main() finishes the run and the destructor calls this again; the second call stops here.
    if (!m_pApp)
        return;
    Settle();
    m_pFrame->Reports()->disconnect(this);
    m_pFrame->close();
    m_pApp.reset();
    m_pFrame = nullptr;
}

void CSoakRunner::PrintCounts() const
{
    QStringList parts;
    // "upload 3/40" means that 3 of 40 uploads posted at least one status code, expected codes
    // included.
    for (std::size_t i = 0; i < std::size(kOps); ++i)
        parts << QStringLiteral("%1 %2/%3").arg(QLatin1String(kOps[i].pszName)).arg(m_counts[i].nFailed).arg(m_counts[i].nRuns);
    std::printf("soak: steps with a status code / steps, by operation: %s\n", qPrintable(parts.join(QStringLiteral(", "))));
}

std::uint32_t CSoakRunner::FaultsStruck() const
{
    return m_pBus ? m_pBus->FaultsStruck() : 0;
}

void CSoakRunner::RunStep(int nStep)
{
    m_codes.clear();
    m_nDisconnects = 0;
    m_nExpected = 0;
    m_bReplugged = false;
    m_bReconnected = false;
    // The bus counts faults over the whole run, so a strike in this step shows only against this
    // start value.
    m_nStruckBefore = FaultsStruck();

    int nTotal = 0;
    for (const SOpInfo& info : kOps)
        nTotal += info.nWeight;
    // A pick of 45 is down to 5 after the first four entries and to -7 at download, which
    // therefore takes the picks 41 to 52.
    int nPick = Random(1, nTotal);
    const SOpInfo* pInfo = &kOps[0];
    for (const SOpInfo& info : kOps) {
        pInfo = &info;
        if ((nPick -= info.nWeight) <= 0)
            break;
    }
    // A technician who sees "Disconnected" plugs the cable back in or reconnects soon.
    const UsbControllerPtr pCurrent = m_pFrame->Link().Current();
    const bool bConnected = pCurrent && pCurrent->IsOpen();
    if (!bConnected && Chance(60))
        pInfo = &kOps[m_bPlugged ? int(EOp::Reconnect) : int(EOp::Replug)];
    // A pull and an armed fault never share a step. pInfo is final by now, so a reconnect or
    // replug put in above is not pulled.
    const bool bPull = pInfo->bPullable && m_bPlugged && Chance(10);
    const char* pszFault = "";
    if (!bPull && Chance(25))
        pszFault = ArmRandomFault();
    // The label lives in one of two buffers, so that the watchdog never reads one being written.
    char* pszLabel = m_szLabels[nStep % 2];
    std::snprintf(pszLabel, sizeof m_szLabels[0], "%s%s%s", pInfo->pszName, pszFault, bPull ? ", cable pulled" : "");
    m_report.BeginStep(nStep, pszLabel);
    if (bPull)
        StartCablePull();
    // A slow link now and then, so that cancels and pulled cables meet transfers in flight.
    m_pBus->SetLinkDelay(Chance(20) ? std::uint32_t(Random(5, 50)) : 0);

    switch (pInfo->op) {
    case EOp::Repaint: OpRepaint(); break;
    case EOp::Scroll: OpScroll(); break;
    case EOp::TypeByte: OpTypeByte(); break;
    case EOp::WriteBar: OpWriteBar(); break;
    case EOp::Download: OpDownload(false); break;
    case EOp::DownloadCancel: OpDownload(true); break;
    case EOp::Upload: OpUpload(false); break;
    case EOp::UploadCancel: OpUpload(true); break;
    case EOp::Script: OpScript(); break;
    case EOp::FirmwareRam: OpFirmwareRam(); break;
    case EOp::Reconnect: OpReconnect(); break;
    case EOp::Unplug: OpUnplug(); break;
    case EOp::Replug: OpReplug(); break;
    case EOp::BadRange: OpBadRange(); break;
    }
    // Joined before settling, so that the cable events have happened and what they posted is
    // handled before the checks.
    EndCablePull();
    Settle();
    CheckStepEnd();
    SOpCount& count = m_counts[std::size_t(pInfo - kOps)];
    ++count.nRuns;
    count.nFailed += m_codes.empty() ? 0 : 1;
    // A fault still waiting must not strike in the next step, which would take it for its own.
    m_pBus->DisarmFaults();
    m_pShadow->Take();
    ++m_nOperations;
}

const char* CSoakRunner::ArmRandomFault()
{
    static constexpr ESimFault kKinds[] = {ESimFault::Fail, ESimFault::Timeout, ESimFault::ShortRead,
                                           ESimFault::Unplug};
    static const char* const kNames[] = {", fail", ", timeout", ", short-read", ", unplug"};
    const int nKind = Random(0, 3);
    m_armed = kKinds[nKind];
    // Mostly among the first transfers of the step, now and then deep inside a long upload.
    m_pBus->ArmFault(m_armed, std::uint32_t(Chance(70) ? Random(1, 40) : Random(1, 3000)));
    return kNames[nKind];
}

void CSoakRunner::StartCablePull()
{
    // From a thread of its own, as the system's hotplug events come; half the time the cable
    // goes back in a moment later.
    const int nPullUs = Random(0, 20000);
    // -1 means the cable stays out, since 0 is a valid delay. With 12000 and then 5000 it goes out
    // after about 12 ms and back in after about 17.
    const int nBackUs = Chance(50) ? Random(0, 20000) : -1;
    // Set ahead of the events to the state the cable will end in. The thread touches only the bus,
    // which it keeps alive through its own pointer.
    m_bPlugged = nBackUs >= 0;
    m_bReplugged = nBackUs >= 0;
    m_pPuller = std::make_unique<std::thread>([pBus = m_pBus, nPullUs, nBackUs] {
        std::this_thread::sleep_for(std::chrono::microseconds(nPullUs));
        pBus->UnplugAdapter();
        if (nBackUs < 0)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(nBackUs));
        pBus->PlugAdapter();
    });
}

void CSoakRunner::EndCablePull()
{
    if (m_pPuller) {
        m_pPuller->join();
        m_pPuller.reset();
    }
}

void CSoakRunner::ExpectStatus(unsigned nCode)
{
    // Judged in CheckStepEnd(), after the events have settled; 0 stands for no expectation, and a
    // second call in a step replaces the first.
    m_nExpected = nCode;
}

void CSoakRunner::CheckStepEnd()
{
    const bool bStruck = FaultsStruck() > m_nStruckBefore;
    // This fault takes the adapter off the bus, and later steps choose between reconnect and
    // replug by m_bPlugged.
    if (bStruck && m_armed == ESimFault::Unplug)
        m_bPlugged = false;
    const bool bUsbError = std::find(m_codes.begin(), m_codes.end(), STATUS_USB_ERROR) != m_codes.end();
    if (bStruck && !bUsbError)
        m_report.Violation(QStringLiteral("a fault struck but no Usb error was posted"));
    if (m_nExpected != 0 && std::find(m_codes.begin(), m_codes.end(), m_nExpected) == m_codes.end())
        m_report.Violation(QStringLiteral("status %1 was not posted (posted: %2)")
                               .arg(m_nExpected)
                               .arg(CodesText()));
    if (!m_codes.empty() && m_pFrame->StatusError()->Text() != StatusText(static_cast<EStatusCode>(m_codes.back())))
        m_report.Violation(QStringLiteral("the error pane shows \"%1\" after status %2")
                               .arg(m_pFrame->StatusError()->Text())
                               .arg(m_codes.back()));
    const UsbControllerPtr pCurrent = m_pFrame->Link().Current();
    const bool bOpen = pCurrent && pCurrent->IsOpen();
    const bool bLed = m_pFrame->StatusLed()->IsConnected();
    if (bLed != bOpen)
        m_report.Violation(QStringLiteral("the LED shows %1 but the link is %2 (status %3, %4 disconnections)")
                               .arg(bLed ? "connected" : "disconnected", bOpen ? "open" : "closed", CodesText())
                               .arg(m_nDisconnects));
    if (bLed && !m_bPlugged)
        m_report.Violation(QStringLiteral("the LED shows connected without the adapter"));
    // A fault must leave the link down unless a reconnect or replug in the same step brought it
    // back.
    if (bStruck && !m_bReplugged && bLed && !m_bReconnected)
        m_report.Violation(QStringLiteral("the LED shows connected after a fault"));
}

QString CSoakRunner::CodesText() const
{
    QStringList list;
    for (unsigned n : m_codes)
        list << QString::number(n);
    return list.isEmpty() ? QStringLiteral("none") : list.join(QLatin1Char(' '));
}

void CSoakRunner::Settle()
{
    // A handler may post further events, so one pass may not be enough. No pass waits for work
    // still running in another thread.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // No event loop runs exec() here, which is where deleteLater() would take effect.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int CSoakRunner::Random(int nLow, int nHigh)
{
    // Both ends are included, and nLow must not exceed nHigh. A draw added or removed anywhere
    // shifts the later ones, so the same seed then gives another run.
    return std::uniform_int_distribution<int>(nLow, nHigh)(m_rng);
}
