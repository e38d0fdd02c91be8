#include "drive/ReportRelay.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define PALOMIR_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PALOMIR_TSAN_ANNOTATE 1
#endif
#endif

namespace {

#ifdef PALOMIR_TSAN_ANNOTATE
// Every emit runs under this mutex, which covers the copies of its arguments that Qt puts in
// the event, and every queued call takes it on delivery: a delivery that comes while the
// emit is still under way waits for it. No Q_OBJECT: the class exists only when the
// compiler defines the sanitizer's macro, which moc never sees, and it has no signals, slots
// or properties and is never cast.
std::mutex s_delivery;

class CTsanDeliveryFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::MetaCall) {
            std::lock_guard<std::mutex> lock(s_delivery);
        }
        return false;
    }
};

void InstallDeliveryFilter()
{
    static std::atomic<bool> s_bInstalled{false};
    QCoreApplication* pApp = QCoreApplication::instance();
    if (pApp != nullptr && !s_bInstalled.exchange(true))
        pApp->installEventFilter(new CTsanDeliveryFilter(pApp));
}
#endif

} // namespace

CReportRelay::CReportRelay()
{
#ifdef PALOMIR_TSAN_ANNOTATE
    InstallDeliveryFilter();
#endif
    // Receives no event: no thread's event loop has to outlive it.
    moveToThread(nullptr);
}

std::shared_ptr<CReportRelay> CReportRelay::Create()
{
    return std::shared_ptr<CReportRelay>(new CReportRelay());
}

class CReportRelay::CEmitGuard
{
public:
#ifdef PALOMIR_TSAN_ANNOTATE
    CEmitGuard() : m_lock(s_delivery) {}

private:
    std::lock_guard<std::mutex> m_lock;
#else
    CEmitGuard() {}  // user-provided: a guard that does nothing is still no unused variable
#endif
};

void CReportRelay::Progress()
{
    const CEmitGuard guard;
    emit ProgressStarted(SWorkerTask{});
}

void CReportRelay::Task(const SWorkerTask& task)
{
    const CEmitGuard guard;
    emit ProgressStarted(task);
}

void CReportRelay::Step()
{
    const CEmitGuard guard;
    emit ProgressStepped();
}

void CReportRelay::Error(unsigned nStatus)
{
    const CEmitGuard guard;
    emit StatusReported(nStatus, QString());
}

void CReportRelay::Refused(const SRefusal& refusal)
{
    const CEmitGuard guard;
    emit StatusReported(refusal.status, refusal.strReason);
}

void CReportRelay::Disconnected()
{
    const CEmitGuard guard;
    emit LinkLost();
}

void CReportRelay::Connected()
{
    const CEmitGuard guard;
    emit LinkConnected();
}

void CReportRelay::UpdateView()
{
    const CEmitGuard guard;
    emit ViewUpdateRequested();
}

void CReportRelay::Finished(EWorker worker)
{
    const CEmitGuard guard;
    emit WorkerFinished(worker);
}

void CReportRelay::Note(const QString& strText)
{
    const CEmitGuard guard;
    emit NoteReported(strText);
}

void CReportRelay::Result(const SWorkerResult& result)
{
    const CEmitGuard guard;
    emit ResultReported(result);
}

void CReportRelay::Hotplug(EHotplugEvent event, bool bAdapter)
{
    const CEmitGuard guard;
    emit HotplugReported(event, bAdapter);
}
