#pragma once
// One adapter link opened for a Python program: the operations of palomir-cli's read, write,
// download, upload, verify, script and find, through the same checks, workers and link code,
// so that results, refusals and wire traces are the command line's. A refusal or failure
// throws CSessionError with the lines the command line prints; nothing here knows Python.
//
// One operation at a time: calls from several threads wait for each other.

#include "drive/FindPattern.h"
#include "drive/MemoryVerify.h"
#include "drive/RangeRules.h"
#include "link/AdapterLink.h"
#include "python/SessionSink.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Watches a worker's run from the calling thread, every few tens of milliseconds.
class IRunWatch
{
public:
    virtual ~IRunWatch() = default;
    // nDone of nTotal bytes (nTotal 0 for a script). False stops the run between commands,
    // as Ctrl+C does on the command line; a script runs to its end regardless.
    virtual bool Poll(std::uint64_t nDone, std::uint64_t nTotal) = 0;
};

using ByteVector = std::vector<std::uint8_t>;

class CAdapterSession
{
public:
    // Opens the link and connects. Throws std::invalid_argument for options the command line
    // refuses as usage, CSessionError for a simulator folder or trace file that cannot be used
    // (151) and for an adapter that does not open (150).
    explicit CAdapterSession(const STransportOptions& options);
    ~CAdapterSession();
    CAdapterSession(const CAdapterSession&) = delete;
    CAdapterSession& operator=(const CAdapterSession&) = delete;

    bool IsSimulated() const { return m_link.Setup().bSimulated; }
    bool IsClosed() const { return m_bClosed; }
    // Closes the link and saves the simulated memory; throws CSessionError (151) when it could
    // not be saved. Runs once.
    void Close();

    // Address arguments are the command line's texts: "0x80000", "+0x100", "-0x1" alike.
    ByteVector Read(const QString& strAddress, const QString& strLength);
    void Write(const QString& strAddress, const QString& strValue, bool b16Bits);
    // strEnd: END or +LEN.
    ByteVector Download(const QString& strStart, const QString& strEnd, IRunWatch& watch);
    // The range from strStart as long as data.
    void Upload(const QString& strStart, const ByteVector& data, bool bVerify, IRunWatch& watch);
    // Every byte that differs; the preamble's addresses compared with the preamble's value.
    std::vector<SVerifyDifference> Verify(const QString& strStart, const ByteVector& data, IRunWatch& watch);
    void Script(const QString& strFileName, IRunWatch& watch);
    void ScriptLines(const QStringList& lines, IRunWatch& watch);
    // A hex pattern ("?? 3F 46"): every match in START..END (or +LEN), ascending. Throws
    // std::invalid_argument for a pattern that does not parse.
    std::vector<std::uint32_t> Find(const QString& strStart, const QString& strEnd, const QString& strPattern,
                                    IRunWatch& watch);

    // The notes of the last operation (a partial read, bytes that could not be compared).
    const QStringList& Notes() const { return m_notes; }

private:
    void Begin();
    // The controller in the link, connected anew when there is none or it failed. A failure
    // is reported to the sink when bReport (as palomir-cli's read and write do); the workers
    // report it themselves.
    UsbControllerPtr Controller(CSessionSink& sink, bool bReport);
    SRange CheckReadRange(const QString& strStart, const QString& strEnd) const;
    // Runs a worker's thread function to its end, polling the watch meanwhile. A stopped run
    // throws CRunStopped unless a status was reported (then that).
    template <typename Job>
    void RunWorker(unsigned (*pfnProc)(Job), Job job, const CCancelToken* pCancel, CSessionSink& sink,
                   IRunWatch& watch, std::uint64_t nTotal);

    std::mutex m_mutex;
    CAdapterLink m_link;
    bool m_bClosed = false;
    QStringList m_notes;
};
