#pragma once
// Turns reports into Qt signals. Link code and workers call it on any thread; receivers on
// the user-interface thread connect with Qt::QueuedConnection (Connect does), so that each
// report is handled after the handler that caused it returns (a read that fails inside a
// paint is handled outside it), reports keep their order (one event queue), Finished comes
// last as the worker sends it last, and a receiver that is gone simply gets nothing.
//
// A relay receives nothing itself and belongs to no thread, so the last reference may drop
// on a worker's thread. Make it with Create().

#include "drive/WorkerSink.h"
#include "usb/HotplugMonitor.h"

#include <QObject>
#include <QString>

#include <memory>

class CReportRelay : public QObject, public IWorkerSink
{
    Q_OBJECT

public:
    static std::shared_ptr<CReportRelay> Create();

    void Progress() override;
    void Task(const SWorkerTask& task) override;
    void Step() override;
    void Error(unsigned nStatus) override;
    void Refused(const SRefusal& refusal) override;
    void Disconnected() override;
    void Connected() override;
    void UpdateView() override;
    void Finished(EWorker worker) override;
    void Note(const QString& strText) override;
    void Result(const SWorkerResult& result) override;
    // A hotplug event, handed over from the monitor's thread to the link's owner.
    void Hotplug(EHotplugEvent event, bool bAdapter);

    // Connects a signal to a receiver's slot, queued.
    template <typename Signal, typename Receiver, typename Slot>
    QMetaObject::Connection Connect(Signal signal, const Receiver* pReceiver, Slot slot)
    {
        return QObject::connect(this, signal, pReceiver, slot, Qt::QueuedConnection);
    }

signals:
    // The bar starts again for the task; ETask::None: the run ended, the bar goes idle.
    void ProgressStarted(const SWorkerTask& task);
    void ProgressStepped();
    // The reason is empty when only the status's text can be said.
    void StatusReported(unsigned nStatus, const QString& strReason);
    void LinkLost();
    void LinkConnected();
    void ViewUpdateRequested();
    void WorkerFinished(EWorker worker);
    void NoteReported(const QString& strText);
    void ResultReported(const SWorkerResult& result);
    void HotplugReported(EHotplugEvent event, bool bAdapter);

private:
    CReportRelay();
    // Tells ThreadSanitizer that a report, its arguments included, happens before its
    // delivery (Qt's event queue is not instrumented); nothing in other builds.
    class CEmitGuard;
};
