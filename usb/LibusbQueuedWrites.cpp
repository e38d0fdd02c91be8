#include "usb/LibusbQueuedWrites.h"

#include "platform/Logging.h"
#include "usb/LibusbTransport.h"
#include "usb/QueuedRunWatch.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <vector>

namespace {

constexpr std::uint32_t NO_FAILURE = UINT32_MAX;

struct SQueuedRun;

struct SQueuedSlot
{
    SQueuedRun* pRun = nullptr;
    libusb_transfer* pTransfer = nullptr;
    // The bytes of the transfer it carries: the run's own, so that a run given up on never
    // points libusb at the caller's memory (an IN transfer's are copied out on completion).
    std::vector<unsigned char> bytes;
    std::uint32_t nIndex = 0;  // of the transfer it carries
    bool bBusy = false;
    bool bCancelled = false;
};

// One queued run; the callbacks and the waiting thread meet under its mutex, since another
// thread handling this context's events may run a callback.
struct SQueuedRun
{
    SQueuedRun(std::chrono::milliseconds timeout, CQueuedRunWatch::Clock::time_point tStart) : watch(timeout, tStart) {}
    ~SQueuedRun()
    {
        for (SQueuedSlot& slot : ring)
            libusb_free_transfer(slot.pTransfer);
    }
    SQueuedRun(const SQueuedRun&) = delete;
    SQueuedRun& operator=(const SQueuedRun&) = delete;

    std::mutex mutex;
    libusb_device_handle* pHandle = nullptr;
    std::uint8_t nEndpoint = 0;
    std::uint8_t nEndpointIn = 0;
    SUsbTransfer* pTransfers = nullptr;  // the caller's; not touched once abandoned
    std::uint32_t nCount = 0;
    std::vector<SQueuedSlot> ring;  // one per transfer in flight
    std::vector<char> completed;    // per transfer: done in full (IN and OUT complete apart)
    std::uint32_t nNext = 0;      // the next transfer to submit
    std::uint32_t nDone = 0;      // transfers complete in order, before any failure
    std::uint32_t nInFlight = 0;
    std::uint32_t nFailed = NO_FAILURE;  // the first transfer that failed: submit no more
    bool bAbort = false;                 // event handling failed: cancel everything
    bool bAbandoned = false;             // given up on: the caller has gone
    int nWake = 0;
    CQueuedRunWatch watch;

    void FailLocked(std::uint32_t nIndex, USBSTATUS status)
    {
        if (nIndex >= nFailed)
            return;
        pTransfers[nIndex].status = status == USB_STATUS_SUCCESS ? USB_STATUS_FAILURE : status;
        nFailed = nIndex;
    }

    // Submits the next transfer in slot; false when there is none, it must wait for those
    // before it, or the submission failed.
    bool SubmitNextLocked(SQueuedSlot& slot)
    {
        if (nFailed != NO_FAILURE || nNext >= nCount)
            return false;
        const SUsbTransfer& t = pTransfers[nNext];
        if (t.bAfterAll && nInFlight > 0)
            return false;
        const std::uint32_t nLength = std::min<std::uint32_t>(t.nLength, INT_MAX);
        if (t.bIn) {
            slot.bytes.resize(nLength);
        } else {
            const auto* pBytes = static_cast<const unsigned char*>(t.pData);
            slot.bytes.assign(pBytes, pBytes + nLength);
        }
        // No libusb time-out: the run keeps the time itself.
        libusb_fill_bulk_transfer(slot.pTransfer, pHandle, t.bIn ? nEndpointIn : nEndpoint, slot.bytes.data(),
                                  static_cast<int>(slot.bytes.size()), &SQueuedRun::OnDone, &slot, 0);
        slot.nIndex = nNext;
        slot.bCancelled = false;
        const int nResult = libusb_submit_transfer(slot.pTransfer);
        if (nResult != LIBUSB_SUCCESS) {
            FailLocked(nNext, CLibusbTransport::StatusFromLibusb(nResult));
            return false;
        }
        ++nNext;
        ++nInFlight;
        slot.bBusy = true;
        return true;
    }

    // Fills every idle slot it can.
    void FillLocked()
    {
        for (SQueuedSlot& slot : ring) {
            if (!slot.bBusy && !SubmitNextLocked(slot))
                break;
        }
    }

    static void LIBUSB_CALL OnDone(libusb_transfer* pTransfer)
    {
        auto& slot = *static_cast<SQueuedSlot*>(pTransfer->user_data);
        SQueuedRun& run = *slot.pRun;
        std::lock_guard<std::mutex> lock(run.mutex);
        slot.bBusy = false;
        --run.nInFlight;
        if (run.bAbandoned)
            return;
        SUsbTransfer& t = run.pTransfers[slot.nIndex];
        // Only the unbroken prefix counts: a transfer behind a failed one is never reported
        // as done, even if it reached the device before its cancellation. The one the run
        // failed at and cancelled keeps the failure's status (a time-out).
        if (slot.nIndex <= run.nFailed) {
            t.nMoved = pTransfer->actual_length < 0 ? 0 : std::min<std::uint32_t>(pTransfer->actual_length, t.nLength);
            if (t.bIn)
                std::copy_n(slot.bytes.data(), t.nMoved, static_cast<unsigned char*>(t.pData));
            if (slot.nIndex < run.nFailed || !slot.bCancelled)
                t.status = StatusOf(pTransfer->status);
        }
        if (slot.nIndex < run.nFailed && RunTransferOutcome(t) == USB_STATUS_SUCCESS) {
            run.completed[slot.nIndex] = 1;
            // The two endpoints complete apart; the prefix grows over what is complete.
            while (run.nDone < run.nCount && run.completed[run.nDone]) {
                ++run.nDone;
                run.watch.OldestCompleted(CQueuedRunWatch::Clock::now());
            }
            run.FillLocked();
        } else if (slot.nIndex < run.nFailed) {
            // It keeps the status it came back with (a short one: success, bytes missing).
            run.nFailed = slot.nIndex;
        }
        if (run.nInFlight == 0)
            run.nWake = 1;
    }

    static USBSTATUS StatusOf(int nStatus)
    {
        switch (nStatus) {
        case LIBUSB_TRANSFER_COMPLETED:
            return USB_STATUS_SUCCESS;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return USB_STATUS_TIMEOUT;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return USB_STATUS_NO_DEVICE;
        case LIBUSB_TRANSFER_OVERFLOW:
            return USB_STATUS_OVERFLOW;
        default:
            return USB_STATUS_FAILURE;
        }
    }
};

} // namespace

// Events are handled on this thread (the transport's context has no event thread of its own;
// the hotplug monitor uses a context of its own). libusb counts a transfer's time-out from
// its submission, which would shorten it for every transfer queued behind slow ones; so they
// go out without one, and the run keeps each one's time from the moment it becomes the
// oldest in flight (CQueuedRunWatch).
USBSTATUS RunLibusbQueuedTransfers(const SLibusbQueuedTarget& target, SUsbTransfer* pTransfers, std::uint32_t nCount,
                                std::uint32_t nDepth, std::uint32_t nTimeoutMs, std::uint32_t& nCompleted)
{
    nCompleted = 0;
    if (nCount == 0)
        return USB_STATUS_SUCCESS;
    for (std::uint32_t i = 0; i < nCount; ++i) {
        pTransfers[i].nMoved = 0;
        pTransfers[i].status = USB_STATUS_FAILURE;
        if (pTransfers[i].bIn && (target.nEndpointIn & LIBUSB_ENDPOINT_IN) == 0)
            return USB_STATUS_FAILURE;
    }
    if (target.pHandle == nullptr || target.nEndpoint == 0 || (target.nEndpoint & LIBUSB_ENDPOINT_IN) != 0
        || target.pContext == nullptr)
        return USB_STATUS_FAILURE;
    // On the heap: a run given up on stays with the device until its handle is closed.
    auto pRun = std::make_shared<SQueuedRun>(std::chrono::milliseconds(nTimeoutMs), CQueuedRunWatch::Clock::now());
    SQueuedRun& run = *pRun;
    run.pHandle = target.pHandle;
    run.nEndpoint = target.nEndpoint;
    run.nEndpointIn = target.nEndpointIn;
    run.pTransfers = pTransfers;
    run.nCount = nCount;
    run.completed.assign(nCount, 0);
    run.ring.resize(std::min<std::uint32_t>(std::max<std::uint32_t>(nDepth, 1), nCount));
    for (SQueuedSlot& slot : run.ring) {
        slot.pRun = &run;
        slot.pTransfer = libusb_alloc_transfer(0);
        if (slot.pTransfer == nullptr)
            return USB_STATUS_FAILURE;
    }
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.FillLocked();
    }
    // Handles events until nothing is in flight; after the first failure the rest is
    // cancelled, and the wait goes on until every cancellation has completed. If event
    // handling itself fails, everything still in flight is cancelled, as libusb's own
    // synchronous transfers do; if it keeps failing, the run gives up on collecting them.
    for (;;) {
        std::chrono::milliseconds wait = CQueuedRunWatch::MAX_WAIT;
        {
            std::lock_guard<std::mutex> lock(run.mutex);
            if (run.nInFlight == 0)
                break;
            const CQueuedRunWatch::Clock::time_point tNow = CQueuedRunWatch::Clock::now();
            // Before any failure, the oldest in flight is the next one due in order.
            if (run.nDone < run.nFailed) {
                if (run.watch.IsOldestOverdue(tNow))
                    run.FailLocked(run.nDone, USB_STATUS_TIMEOUT);
                else
                    wait = run.watch.NextWait(tNow);
            }
            if (run.nFailed != NO_FAILURE) {
                // Those before the failed one run on: they may still complete. The rest go
                // newest first, so that none of them can move up to the wire behind the
                // cancellation of one before it.
                std::vector<SQueuedSlot*> cancel;
                for (SQueuedSlot& slot : run.ring) {
                    if (slot.bBusy && !slot.bCancelled && (slot.nIndex >= run.nFailed || run.bAbort))
                        cancel.push_back(&slot);
                }
                std::sort(cancel.begin(), cancel.end(), [](const SQueuedSlot* a, const SQueuedSlot* b) { return a->nIndex > b->nIndex; });
                for (SQueuedSlot* pSlot : cancel) {
                    libusb_cancel_transfer(pSlot->pTransfer);
                    pSlot->bCancelled = true;
                }
            }
        }
        timeval tv{0, static_cast<suseconds_t>(std::chrono::microseconds(wait).count())};
        const int nResult = libusb_handle_events_timeout_completed(target.pContext, &tv, &run.nWake);
        if (nResult < 0 && nResult != LIBUSB_ERROR_INTERRUPTED) {
            std::lock_guard<std::mutex> lock(run.mutex);
            run.bAbort = true;
            run.FailLocked(run.nDone, CLibusbTransport::StatusFromLibusb(nResult));
            if (run.watch.EventsFailed() == CQueuedRunWatch::EEventsFailed::GiveUp) {
                // libusb may still hold transfers of the run and call back for them: the run
                // stays with the device, no longer reporting into the caller's entries, and
                // goes when the device handle is closed.
                qCDebug(lcUsb, "queued write: event handling keeps failing (%s); %u transfers abandoned",
                        libusb_error_name(nResult), run.nInFlight);
                run.bAbandoned = true;
                nCompleted = run.nDone;
                target.keepAbandoned(pRun);
                return pTransfers[run.nDone].status;
            }
        }
    }
    nCompleted = run.nDone;
    if (run.nDone == nCount)
        return USB_STATUS_SUCCESS;
    const USBSTATUS status = RunTransferOutcome(pTransfers[run.nDone]);
    return status != USB_STATUS_SUCCESS ? status : USB_STATUS_FAILURE;
}

USBSTATUS RunLibusbQueuedWrites(const SLibusbQueuedTarget& target, SUsbOutTransfer* pTransfers, std::uint32_t nCount,
                                std::uint32_t nDepth, std::uint32_t nTimeoutMs, std::uint32_t& nCompleted)
{
    // A run given up on keeps only its own copies, so these may go when the call returns.
    std::vector<SUsbTransfer> transfers(nCount);
    for (std::uint32_t i = 0; i < nCount; ++i) {
        transfers[i].pData = const_cast<void*>(pTransfers[i].pData);  // an OUT transfer only reads it
        transfers[i].nLength = pTransfers[i].nLength;
    }
    const USBSTATUS status = RunLibusbQueuedTransfers(target, transfers.data(), nCount, nDepth, nTimeoutMs, nCompleted);
    for (std::uint32_t i = 0; i < nCount; ++i) {
        pTransfers[i].nMoved = transfers[i].nMoved;
        pTransfers[i].status = transfers[i].status;
    }
    return status;
}
