#include "drive/ReportRelay.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define PALOMIR_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PALOMIR_TSAN_ANNOTATE 1
#endif
#endif

#ifdef PALOMIR_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

namespace {

#ifdef PALOMIR_TSAN_ANNOTATE
// Every emit releases this address and every queued call acquires it on delivery. No
// Q_OBJECT: the class exists only when the compiler defines the sanitizer's macro, which moc
// never sees, and it has no signals, slots or properties and is never cast.
char s_delivery;

class CTsanDeliveryFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::MetaCall)
            __tsan_acquire(&s_delivery);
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

void CReportRelay::BeforeEmit()
{
#ifdef PALOMIR_TSAN_ANNOTATE
    __tsan_release(&s_delivery);
#endif
}

void CReportRelay::Progress()
{
    BeforeEmit();
    emit ProgressStarted();
}

void CReportRelay::Step()
{
    BeforeEmit();
    emit ProgressStepped();
}

void CReportRelay::Error(unsigned nStatus)
{
    BeforeEmit();
    emit StatusReported(nStatus);
}

void CReportRelay::Disconnected()
{
    BeforeEmit();
    emit LinkLost();
}

void CReportRelay::Connected()
{
    BeforeEmit();
    emit LinkConnected();
}

void CReportRelay::UpdateView()
{
    BeforeEmit();
    emit ViewUpdateRequested();
}

void CReportRelay::Finished(EWorker worker)
{
    BeforeEmit();
    emit WorkerFinished(worker);
}

void CReportRelay::Note(const QString& strText)
{
    BeforeEmit();
    emit NoteReported(strText);
}
