#pragma once
// Shared fixtures of the transfer and script tests: a recorder of reports, a transport tap
// that sees every command block before the simulated adapter does, and a rig that puts an
// open controller on a simulated bus into a link slot of its own.

#include "drive/ScriptWorker.h"
#include "drive/TransferJob.h"
#include "drive/ReportRelay.h"
#include "sim/SimBus.h"
#include "tests/usb/ForwardingUsbHandle.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

// Records what workers report, as short names: "progress", "step", "error 150",
// "disconnected", "connected", "update", "finished script" / "finished download" /
// "finished upload"; a note as its text. Results and the reasons of status codes are kept
// apart, as their texts (Results(), Reasons()). Reports arrive queued, as the frame's do:
// Deliver() hands over what has been reported so far.
class CMessageLog : public QObject
{
public:
    CMessageLog() : m_pRelay(CReportRelay::Create())
    {
        CReportRelay& r = *m_pRelay;
        r.Connect(&CReportRelay::ProgressStarted, this, [this] { m_names << QStringLiteral("progress"); });
        r.Connect(&CReportRelay::ProgressStepped, this, [this] { m_names << QStringLiteral("step"); });
        r.Connect(&CReportRelay::StatusReported, this, [this](unsigned n, const QString& strReason) {
            m_names << QStringLiteral("error %1").arg(n);
            if (!strReason.isEmpty())
                m_reasons << strReason;
        });
        r.Connect(&CReportRelay::ResultReported, this,
                  [this](const SWorkerResult& result) { m_results << ResultText(result); });
        r.Connect(&CReportRelay::LinkLost, this, [this] { m_names << QStringLiteral("disconnected"); });
        r.Connect(&CReportRelay::LinkConnected, this, [this] { m_names << QStringLiteral("connected"); });
        r.Connect(&CReportRelay::ViewUpdateRequested, this, [this] { m_names << QStringLiteral("update"); });
        r.Connect(&CReportRelay::NoteReported, this, [this](const QString& strText) { m_names << strText; });
        r.Connect(&CReportRelay::WorkerFinished, this, [this](EWorker worker) {
            m_names << (worker == EWorker::Script     ? QStringLiteral("finished script")
                        : worker == EWorker::Download ? QStringLiteral("finished download")
                        : worker == EWorker::Find     ? QStringLiteral("finished find")
                        : worker == EWorker::Scan     ? QStringLiteral("finished scan")
                        : worker == EWorker::Snapshot ? QStringLiteral("finished snapshot")
                        : worker == EWorker::Watch    ? QStringLiteral("finished watch")
                                                      : QStringLiteral("finished upload"));
        });
    }

    // The relay itself: where link code reports.
    const std::shared_ptr<CReportRelay>& Relay() const { return m_pRelay; }
    ILinkReporter* Reporter() const { return m_pRelay.get(); }
    // A worker's sink as the frame makes it (a refused script line becomes a note).
    WorkerSinkPtr Sink() const { return std::make_shared<CRoutedSink>(m_pRelay); }
    // The link whose slot LogJob puts in its jobs.
    void SetLink(SharedControllerPtr pLink) { m_pLink = std::move(pLink); }
    const SharedControllerPtr& Link() const { return m_pLink; }

    QStringList Names() const { return m_names; }
    int Count(const QString& name) const { return int(m_names.count(name)); }
    bool Has(const QString& name) const { return m_names.contains(name); }
    QStringList Results() const { return m_results; }
    QStringList Reasons() const { return m_reasons; }
    void Clear()
    {
        m_names.clear();
        m_results.clear();
        m_reasons.clear();
    }
    void Deliver() { QCoreApplication::sendPostedEvents(this); }

private:
    std::shared_ptr<CReportRelay> m_pRelay;
    SharedControllerPtr m_pLink;
    QStringList m_names;
    QStringList m_results;
    QStringList m_reasons;
};

// A job whose reports reach the log as the frame's would, on the log's link.
inline STransferJob LogJob(const CMessageLog& log, const QString& strPath, std::uint32_t nStart, std::uint32_t nEnd,
                           const CCancelToken& cancel = CCancelToken())
{
    STransferJob job;
    job.strFileName = strPath;
    job.nStart = nStart;
    job.nEnd = nEnd;
    job.cancel = cancel;
    job.pSink = log.Sink();
    job.pLink = log.Link();
    return job;
}

// Reports as the frame's sink does, and keeps the script line the worker refused.
class CLineKeepingSink : public CRoutedSink
{
public:
    using CRoutedSink::CRoutedSink;
    void LineRefused(std::uint32_t nLine) override
    {
        m_nLine.store(nLine);
        CRoutedSink::LineRefused(nLine);
    }
    std::uint32_t Line() const { return m_nLine.load(); }

private:
    std::atomic<std::uint32_t> m_nLine{0};
};

// Forwards to an inner transport; calls the hook with every command block on its way out,
// and the after-hook with the running number of every bulk transfer once it is done, both on
// the thread that makes the transfer.
class CTapTransport : public IUsbTransport
{
public:
    using Hook = std::function<void(const SSimCommand&)>;
    using AfterHook = std::function<void(std::uint32_t nTransfer)>;

    explicit CTapTransport(std::shared_ptr<IUsbTransport> pInner) : m_pInner(std::move(pInner)) {}

    void SetHook(Hook hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }
    void SetAfterHook(AfterHook hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_afterHook = std::move(hook);
    }
    // Bulk transfers made through this transport, whatever their outcome.
    std::uint32_t Transfers() const { return m_nTransfers.load(); }

    HDEVLIST CreateDeviceList() override { return m_pInner->CreateDeviceList(); }
    void DestroyDeviceList(HDEVLIST hList) override { m_pInner->DestroyDeviceList(hList); }
    std::vector<SUsbDeviceInfo> ListDevices() override { return m_pInner->ListDevices(); }
    std::unique_ptr<IUsbHandle> CreateHandle() override
    {
        return std::make_unique<CHandle>(this, m_pInner->CreateHandle());
    }

private:
    class CHandle : public CForwardingUsbHandle
    {
    public:
        CHandle(CTapTransport* pTap, std::unique_ptr<IUsbHandle> pInner) : CForwardingUsbHandle(std::move(pInner)), m_pTap(pTap) {}
        USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t nTimeout) override
        {
            m_pTap->Tap(pData, nLength);
            const USBSTATUS status = Inner().BulkWrite(pData, nLength, nTimeout);
            m_pTap->After();
            return status;
        }
        USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeout) override
        {
            const USBSTATUS status = Inner().BulkRead(pBuffer, nLength, nTimeout);
            m_pTap->After();
            return status;
        }

    private:
        CTapTransport* m_pTap;
    };

    void Tap(const void* pData, std::uint32_t nLength)
    {
        std::uint32_t words[6];
        if (nLength != sizeof(words))
            return;
        std::memcpy(words, pData, sizeof(words));
        if (words[0] != 0x87654321u)
            return;
        SSimCommand cmd;
        cmd.nCode = words[1];
        std::memcpy(cmd.nParam, words + 2, sizeof(cmd.nParam));
        Hook hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hook = m_hook;
        }
        if (hook)
            hook(cmd);
    }

    void After()
    {
        const std::uint32_t nTransfer = ++m_nTransfers;
        AfterHook hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hook = m_afterHook;
        }
        if (hook)
            hook(nTransfer);
    }

    std::shared_ptr<IUsbTransport> m_pInner;
    std::mutex m_mutex;
    Hook m_hook;
    AfterHook m_afterHook;
    std::atomic<std::uint32_t> m_nTransfers{0};
};

// An open controller on a simulated bus with one adapter, installed in the rig's link slot.
struct SSimRig
{
    std::shared_ptr<CSimBus> pBus = std::make_shared<CSimBus>();
    std::shared_ptr<CSimAdapter> pAdapter = pBus->AddAdapter();
    std::shared_ptr<CTapTransport> pTap = std::make_shared<CTapTransport>(pBus);
    // The way a controller made by Arrival() or Replace() reaches the same bus, so that its
    // transfers can be told from the first controller's.
    std::shared_ptr<CTapTransport> pNewTap = std::make_shared<CTapTransport>(pBus);
    SharedControllerPtr pLink = std::make_shared<CSharedController>();

    // nQueueDepth: the controllers' (PALOMIR_USB_QUEUE).
    explicit SSimRig(std::uint32_t nQueueDepth = USB_QUEUE_DEPTH_DEFAULT) : m_nQueueDepth(nQueueDepth)
    {
        auto pController = std::make_shared<CUsbController>(pTap, m_nQueueDepth);
        pController->Open();
        pLink->Exchange(pController);
        pAdapter->ClearLog();
    }
    ~SSimRig() { pLink->Reset(); }

    UsbControllerPtr Current() const { return pLink->Get(); }

    // The commands the adapter received since the rig was set up.
    std::vector<SSimCommand> Commands() const { return pAdapter->Commands(); }

    // What the frame does when the adapter goes away.
    void Removal()
    {
        pBus->UnplugAdapter();
        if (auto p = pLink->Get())
            p->Close();
    }
    // What the frame does when the adapter arrives: a new, open controller replaces the old.
    void Arrival()
    {
        pBus->PlugAdapter();
        Replace();
    }
    // What the frame's connect does: the new controller goes in, the old one closes, the new
    // one opens.
    void Replace()
    {
        auto pFresh = std::make_shared<CUsbController>(pNewTap, m_nQueueDepth);
        if (auto pOld = pLink->Exchange(pFresh))
            pOld->Close();
        try {
            pFresh->Open();
        } catch (const CUsbException&) {
        }
    }

    const std::uint32_t m_nQueueDepth;
};
