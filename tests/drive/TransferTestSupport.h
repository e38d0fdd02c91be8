#pragma once
// Shared fixtures of the transfer and script tests: a recorder of posted messages, a
// transport tap that sees every command block before the simulated adapter does, and a rig
// that puts an open controller on a simulated bus into g_pUsbController.

#include "drive/ScriptWorker.h"
#include "drive/TransferJob.h"
#include "platform/Messages.h"
#include "platform/RegisteredMessages.h"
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

// Records what workers post, as short names: "progress", "step", "error 150", "disconnected",
// "update", "finished1".."finished3", and "note: " with a note's text.
class CMessageLog : public QObject
{
public:
    CMessageLog() : m_hWnd(this) {}
    HWND Handle() const { return m_hWnd.Handle(); }

    QStringList Names() const { return m_names; }
    int Count(const QString& name) const { return int(m_names.count(name)); }
    bool Has(const QString& name) const { return m_names.contains(name); }
    void Clear() { m_names.clear(); }
    void Deliver() { QCoreApplication::sendPostedEvents(this); }

protected:
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() != CPostedMessageEvent::EventType())
            return QObject::event(pEvent);
        const auto* p = static_cast<CPostedMessageEvent*>(pEvent);
        m_names << (p->message == UWM_SET_NOTE ? QStringLiteral("note: ") + p->text : Name(p->message, p->wParam));
        return true;
    }

private:
    static QString Name(UINT msg, WPARAM w)
    {
        if (msg == UWM_SET_PROGRESS) return QStringLiteral("progress");
        if (msg == UWM_STEP_PROGRESS) return QStringLiteral("step");
        if (msg == UWM_SET_ERROR) return QStringLiteral("error %1").arg(w);
        if (msg == UWM_SET_DISCONNECTED) return QStringLiteral("disconnected");
        if (msg == UWM_UPDATE_VIEW) return QStringLiteral("update");
        if (msg == UWM_THREAD1_FINISHED) return QStringLiteral("finished1");
        if (msg == UWM_THREAD2_FINISHED) return QStringLiteral("finished2");
        if (msg == UWM_THREAD3_FINISHED) return QStringLiteral("finished3");
        return QStringLiteral("message %1").arg(msg);
    }

    QStringList m_names;
    CWindowHandle m_hWnd;
};

// A job whose reports reach the log as the frame's messages would.
inline STransferJob LogJob(const CMessageLog& log, const QString& strPath, std::uint32_t nStart, std::uint32_t nEnd,
                           const CCancelToken& cancel = CCancelToken())
{
    STransferJob job;
    job.strFileName = strPath;
    job.nStart = nStart;
    job.nEnd = nEnd;
    job.cancel = cancel;
    job.pSink = std::make_shared<CWindowSink>(log.Handle());
    return job;
}

// Posts as the frame's sink does, and keeps the script line the worker refused.
class CLineKeepingSink : public CWindowSink
{
public:
    using CWindowSink::CWindowSink;
    void LineRefused(std::uint32_t nLine) override { m_nLine.store(nLine); }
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

// An open controller on a simulated bus with one adapter, installed as g_pUsbController.
struct SSimRig
{
    std::shared_ptr<CSimBus> pBus = std::make_shared<CSimBus>();
    std::shared_ptr<CSimAdapter> pAdapter = pBus->AddAdapter();
    std::shared_ptr<CTapTransport> pTap = std::make_shared<CTapTransport>(pBus);
    // The way a controller made by Arrival() or Replace() reaches the same bus, so that its
    // transfers can be told from the first controller's.
    std::shared_ptr<CTapTransport> pNewTap = std::make_shared<CTapTransport>(pBus);

    SSimRig()
    {
        SetUsbTransport(pTap);
        auto pController = std::make_shared<CUsbController>(pTap);
        pController->Open();
        g_pUsbController.Exchange(pController);
        pAdapter->ClearLog();
    }
    ~SSimRig()
    {
        g_pUsbController.Reset();
        SetUsbTransport(nullptr);
    }

    // The commands the adapter received since the rig was set up.
    std::vector<SSimCommand> Commands() const { return pAdapter->Commands(); }

    // What the frame does when the adapter goes away.
    void Removal()
    {
        pBus->UnplugAdapter();
        if (auto p = g_pUsbController.Get())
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
        auto pFresh = std::make_shared<CUsbController>(pNewTap);
        if (auto pOld = g_pUsbController.Exchange(pFresh))
            pOld->Close();
        try {
            pFresh->Open();
        } catch (const CUsbException&) {
        }
    }
};
