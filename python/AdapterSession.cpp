/*
 * Runs the adapter operations behind one mutex, and turns refusals and failures into exceptions.
 * An operation takes the lock, calls Begin, checks its arguments and makes sure the link has a
 * usable controller. Read and Write then work on the link in the calling thread, while the longer
 * operations fill a job and hand it to RunWorker, which polls a watch until the worker ends.
 * Failures gather in a sink during the run and are thrown by ThrowIfFailed afterwards.
 */
#include "python/AdapterSession.h"

#include "drive/DriveWrite.h"
#include "drive/FindWorker.h"
#include "drive/LineRead.h"
#include "drive/MemoryVerify.h"
#include "drive/RangeRules.h"
#include "drive/ScriptWorker.h"
#include "drive/SnapshotWorker.h"
#include "drive/UploadWorker.h"
#include "platform/StatusCodes.h"
#include "python/SessionError.h"
#include "usb/UsbController.h"
#include "usb/UsbException.h"

#include <QTemporaryFile>

#include <chrono>
#include <future>
#include <stdexcept>

namespace {

// The setup the command line refuses to start with, as its usage errors say it.
STransportSetup CheckedSetup(const STransportOptions& options)
{
    // The simulator's option errors count only when the simulator is chosen; a bad queue option is
    // refused either way. All three are tested before CreateTransport is called.
    if (options.bSimulate && !options.strSimFaultsError.isEmpty())
        throw std::invalid_argument(options.strSimFaultsError.toStdString());
    if (options.bSimulate && !options.strSimLinkError.isEmpty())
        throw std::invalid_argument(options.strSimLinkError.toStdString());
    if (!options.strQueueError.isEmpty())
        throw std::invalid_argument(options.strQueueError.toStdString());
    STransportSetup setup = CreateTransport(options);
    // Memory that would not be saved, or a run without the trace asked for, is refused whole.
    if (!setup.simProblems.isEmpty())
        throw CSessionError(STATUS_FILE_ERROR, setup.simProblems.join(QLatin1Char('\n')) + QLatin1Char('\n')
                                                   + StatusLine(STATUS_FILE_ERROR, QString()));
    if (setup.bTraceFailed)
        throw CSessionError(STATUS_FILE_ERROR, QStringLiteral("Cannot open the trace file %1\n%2")
                                                   .arg(options.strTracePath, StatusLine(STATUS_FILE_ERROR, QString())));
    return setup;
}

// The bytes as a file the workers can read; removed when the object goes.
std::unique_ptr<QTemporaryFile> TemporaryFile(const QByteArray& bytes)
{
    // The bytes are flushed and the file closed before a worker opens it by name. Closing does not
    // delete it, so the caller must hold the returned pointer until the worker has ended.
    auto pFile = std::make_unique<QTemporaryFile>();
    if (!pFile->open() || pFile->write(bytes) != bytes.size() || !pFile->flush())
        throw CSessionError(STATUS_FILE_ERROR, StatusLine(STATUS_FILE_ERROR, pFile->errorString()));
    pFile->close();
    return pFile;
}

QByteArray Bytes(const ByteVector& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

} // namespace

// A constructor that throws gets no destructor call, so when no controller can be had the link is
// released by hand before the sink's failure is thrown.
CAdapterSession::CAdapterSession(const STransportOptions& options) : m_link(CheckedSetup(options))
{
    CSessionSink sink;
    if (!Controller(sink, true)) {
        m_link.Release();
        m_bClosed = true;
        sink.ThrowIfFailed();
    }
}

CAdapterSession::~CAdapterSession()
{
    // The result of Release is dropped, as a destructor must not throw. Close is the way to learn
    // that the memory was not saved.
    if (!m_bClosed)
        m_link.Release();
}

void CAdapterSession::Close()
{
    // The lock makes Close wait for an operation that is still running in another thread.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed)
        return;
    // Set before the release, so that a failed save still leaves the session closed and a second
    // Close returns at once.
    m_bClosed = true;
    if (!m_link.Release()) {
        throw CSessionError(STATUS_FILE_ERROR, m_link.SaveProblems().join(QLatin1Char('\n')) + QLatin1Char('\n')
                                                   + StatusLine(STATUS_FILE_ERROR, QString()));
    }
}

// Must be called with m_mutex held. It also drops the previous operation's notes, so a call
// refused by its checks leaves none behind.
void CAdapterSession::Begin()
{
    if (m_bClosed)
        throw std::logic_error("the adapter is closed");
    m_notes.clear();
}

UsbControllerPtr CAdapterSession::Controller(CSessionSink& sink, bool bReport)
{
    // A controller is reused only while it is open and not latched; otherwise a new connection is
    // tried, which lets a later call recover from a link that failed earlier.
    UsbControllerPtr pController = m_link.Current();
    if (pController && pController->IsOpen() && !pController->IsLatched())
        return pController;
    pController = m_link.Connect(CAdapterLink::EFailure::Silent);
    if (!pController && bReport) {
        // The busy line is added before the general USB failure, so it comes first in the sink.
        // There is no controller to pass along here, hence the null argument.
        if (m_link.LastConnectStatus() == USB_STATUS_BUSY)
            sink.AddLine(QStringLiteral("adapter in use by another program"));
        const CUsbException cause = CUsbException::FromStatus(m_link.LastConnectStatus());
        ReportUsbFailure(nullptr, m_link.Controllers().get(), &sink, &cause);
    }
    return pController;
}

SRange CAdapterSession::CheckReadRange(const QString& strStart, const QString& strEnd) const
{
    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = strStart;
    SetRangeEnd(input, strEnd);
    SRange range;
    SRefusal refusal;
    // CheckRange returns a status, and STATUS_OK is 0, so a nonzero result means refused and the
    // refusal has been filled in.
    if (CheckRange(input, range, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));
    return range;
}

template <typename Job>
void CAdapterSession::RunWorker(unsigned (*pfnProc)(Job), Job job, const CCancelToken* pCancel, CSessionSink& sink,
                                IRunWatch& watch, std::uint64_t nTotal)
{
    // The job is moved into a thread of its own; this thread keeps the watch, so its callbacks run
    // where the caller is.
    auto done = std::async(std::launch::async, pfnProc, std::move(job));
    bool bStopped = false;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // After the first stop request the watch is not asked again, but the loop still waits for
        // the worker to end. The token is tested last, so a run without one is polled all the same
        // and a false answer has no effect.
        if (!bStopped && !watch.Poll(sink.Done(nTotal), nTotal) && pCancel != nullptr) {
            bStopped = true;
            pCancel->Cancel();
        }
    }
    // Rethrows whatever the worker's function threw.
    done.get();
    // Copied before the throw below, so the notes of a stopped run can still be read.
    m_notes = sink.Notes();
    // A status that was reported outranks the stop: the method then returns and leaves the sink's
    // failure to the caller.
    if (bStopped && sink.FirstStatus() == 0)
        throw CRunStopped();
}

ByteVector CAdapterSession::Read(const QString& strAddress, const QString& strLength)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = strAddress;
    input.mode = ERangeMode::Length;
    input.strLength = strLength;
    SRange range;
    SRefusal refusal;
    if (CheckRange(input, range, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));

    const SLineSpan span = WholeLines(range);
    // WholeLines can widen the range to line bounds, so the buffer is sized for the span and not
    // for the bytes asked for.
    ByteVector lines(span.nCount, 0);
    CSessionSink sink;
    const UsbControllerPtr pController = Controller(sink, true);
    if (pController) {
        RunOnLink(pController, m_link.Controllers().get(), &sink,
                  [&](CUsbController& controller) { ReadWholeLines(controller, span, lines.data()); });
    }
    // Throws before the buffer is used; it starts as zeros, which after a failed read could pass
    // for data.
    sink.ThrowIfFailed();
    // Cuts the requested bytes out of the lines. Both ends are inclusive, so 0x80004 to 0x80007
    // gives 7 - 4 + 1 = 4 bytes.
    const auto first = lines.begin() + (range.nStart - span.nFirst);
    return ByteVector(first, first + (range.nEnd - range.nStart + 1));
}

void CAdapterSession::Write(const QString& strAddress, const QString& strValue, bool b16Bits)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    SDriveWrite write;
    SRefusal refusal;
    // The check also fills in the address, value and width that are sent, so the raw texts are not
    // parsed again.
    if (CheckDriveWrite(strAddress, strValue, b16Bits, write, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));
    CSessionSink sink;
    const UsbControllerPtr pController = Controller(sink, true);
    if (pController) {
        RunOnLink(pController, m_link.Controllers().get(), &sink, [&](CUsbController& controller) {
            controller.WriteMemory(write.nAddress, write.nValue, write.nWidth);
        });
    }
    sink.ThrowIfFailed();
}

ByteVector CAdapterSession::Download(const QString& strStart, const QString& strEnd, IRunWatch& watch)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    const SRange range = CheckReadRange(strStart, strEnd);
    const auto pSink = std::make_shared<CSessionSink>();
    // The result is ignored: this renews a failed connection if it can, and the worker reports a
    // missing controller itself.
    Controller(*pSink, false);
    // The download's read, into memory: only a range read whole is kept.
    SSnapshotJob job;
    job.nStart = range.nStart;
    job.nEnd = range.nEnd;
    job.pReport = std::make_shared<SSnapshotReport>();
    job.pSink = pSink;
    job.pLink = m_link.Controllers();
    // The report and the token are copied out now because the job is moved away below. RunWorker
    // cancels through this copy.
    const std::shared_ptr<SSnapshotReport> pReport = job.pReport;
    const CCancelToken cancel = job.cancel;
    // Widened to 64 bits before adding 1, as a range from 0 to 0xFFFFFFFF would otherwise count as
    // 0 bytes.
    RunWorker(SnapshotThreadProc, std::move(job), &cancel, *pSink, watch, std::uint64_t(range.nEnd) - range.nStart + 1);
    pSink->ThrowIfFailed();
    // No failure was reported and yet the range is not whole, so the run was stopped; a partial
    // read is not returned.
    if (!pReport->bComplete)
        throw CRunStopped();
    return std::move(pReport->bytes);
}

void CAdapterSession::Upload(const QString& strStart, const ByteVector& data, bool bVerify, IRunWatch& watch)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    // The checks of an upload whose file's length decides the end.
    SRangeInput input;
    input.op = EDriveOperation::Upload;
    input.strStart = strStart;
    std::uint32_t nStart = 0;
    SRefusal refusal;
    // Checked ahead of the range, so a bad start is reported as such even when the data's length
    // would be refused too. The parsed nStart is not used further; the job takes its start from
    // CheckRange.
    if (CheckStart(input.op, input.strStart, nStart, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));
    input.mode = ERangeMode::FileLength;
    input.nFileLength = data.size();
    SRange range;
    if (CheckRange(input, range, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));

    // Held until this method returns, which is after RunWorker has seen the worker end, so the
    // file outlives its reader.
    const std::unique_ptr<QTemporaryFile> pFile = TemporaryFile(Bytes(data));
    const auto pSink = std::make_shared<CSessionSink>();
    Controller(*pSink, false);
    STransferJob job;
    job.strFileName = pFile->fileName();
    job.nStart = range.nStart;
    job.nEnd = range.nEnd;
    if (bVerify)
        job.pVerify = std::make_shared<SVerifyReport>();
    job.pSink = pSink;
    job.pLink = m_link.Controllers();
    const CCancelToken cancel = job.cancel;
    RunWorker(UploadThreadProc, std::move(job), &cancel, *pSink, watch, std::uint64_t(range.nEnd) - range.nStart + 1);
    pSink->ThrowIfFailed();
}

std::vector<SVerifyDifference> CAdapterSession::Verify(const QString& strStart, const ByteVector& data,
                                                       IRunWatch& watch)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    // The download's checks, the data's length as the length (an empty one is refused, 154).
    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = strStart;
    std::uint32_t nStart = 0;
    SRefusal refusal;
    if (CheckStart(input.op, input.strStart, nStart, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));
    input.mode = ERangeMode::Length;
    // The length travels as text. A size past 32 bits is sent as "0", the same as for empty data,
    // so that it is refused and cannot saturate to a length that looks valid.
    input.strLength = data.size() > 0xFFFFFFFFull ? QStringLiteral("0") : QString::number(data.size());
    SRange range;
    if (CheckRange(input, range, &refusal))
        throw CSessionError(refusal.status, StatusLine(refusal.status, refusal.strReason));

    const std::unique_ptr<QTemporaryFile> pFile = TemporaryFile(Bytes(data));
    const auto pSink = std::make_shared<CSessionSink>();
    Controller(*pSink, false);
    STransferJob job;
    job.strFileName = pFile->fileName();
    job.nStart = range.nStart;
    job.nEnd = range.nEnd;
    job.pVerify = std::make_shared<SVerifyReport>();
    // The result below is built from the runs in the report, so the worker is asked to list them.
    job.bListRuns = true;
    job.pSink = pSink;
    job.pLink = m_link.Controllers();
    const std::shared_ptr<SVerifyReport> pReport = job.pVerify;
    const CCancelToken cancel = job.cancel;
    RunWorker(VerifyThreadProc, std::move(job), &cancel, *pSink, watch, std::uint64_t(range.nEnd) - range.nStart + 1);
    // "Verify failed" is the answer here, not a failure.
    if (pSink->FirstStatus() != STATUS_VERIFY_FAILED)
        pSink->ThrowIfFailed();
    // Without a comparison an empty list would read as "equal", so this ends as a stopped run.
    if (!pReport->bCompared)
        throw CRunStopped();
    std::vector<SVerifyDifference> differences;
    // Spreads each run into single bytes: a run of 3 at 0x80010 gives entries for 0x80010, 0x80011
    // and 0x80012. The run's two byte lists are indexed in step.
    for (const SDifferenceRun& run : pReport->runs) {
        for (std::uint32_t i = 0; i < run.Length(); ++i)
            differences.push_back(SVerifyDifference{run.nStart + i, run.drive[i], run.reference[i]});
    }
    return differences;
}

void CAdapterSession::Script(const QString& strFileName, IRunWatch& watch)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    const auto pSink = std::make_shared<CSessionSink>();
    Controller(*pSink, false);
    // A script cannot be stopped: no token.
    RunWorker(ScriptThreadProc, SScriptJob{strFileName, pSink, m_link.Controllers()}, nullptr, *pSink, watch, 0);
    pSink->ThrowIfFailed();
}

void CAdapterSession::ScriptLines(const QStringList& lines, IRunWatch& watch)
{
    // The lock is left to Script, because std::mutex cannot be taken twice by one thread. List
    // entry n becomes line n of the file as long as no entry holds a line break, so a reported
    // line number fits the list.
    const std::unique_ptr<QTemporaryFile> pFile = TemporaryFile((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    Script(pFile->fileName(), watch);
}

std::vector<std::uint32_t> CAdapterSession::Find(const QString& strStart, const QString& strEnd,
                                                 const QString& strPattern, IRunWatch& watch)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Begin();
    SFindQuery query;
    query.kind = EFindKind::Hex;
    query.strText = strPattern;
    SFindPattern pattern;
    QString strWhy;
    // The pattern is parsed before the range is checked, so when both are bad the caller hears
    // about the pattern.
    if (!ParseFindQuery(query, pattern, &strWhy))
        throw std::invalid_argument(strWhy.toStdString());
    const SRange range = CheckReadRange(strStart, strEnd);

    const auto pSink = std::make_shared<CSessionSink>();
    Controller(*pSink, false);
    SFindJob job;
    job.pattern = pattern;
    job.ranges = {SFindRange{range.nStart, range.nEnd}};
    job.direction = EFindDirection::All;
    job.pReport = std::make_shared<SFindReport>();
    job.pSink = pSink;
    job.pLink = m_link.Controllers();
    const std::shared_ptr<SFindReport> pReport = job.pReport;
    const CCancelToken cancel = job.cancel;
    RunWorker(FindThreadProc, std::move(job), &cancel, *pSink, watch, std::uint64_t(range.nEnd) - range.nStart + 1);
    pSink->ThrowIfFailed();
    return pReport->matches;
}
