/*
 * Decorates a transport so that what its handles do also lands in a text file, without changing
 * arguments, results or statuses. CTraceTransport owns the file and hands out CTraceHandle
 * objects, each wrapped around a handle of the inner transport. A traced call goes to the inner
 * handle first and is written down after it returns, since the line needs the outcome. All handles
 * share the transport's WriteLine, whose mutex keeps lines whole. When the file could not be
 * opened, calls still pass through and WriteLine drops the text.
 */
#include "usb/TraceTransport.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Two digits per byte, high half first: the bytes 0x0E 0x8F give "0e8f". A length of 0 gives an
// empty string and pData is not read.
std::string Hex(const void* pData, std::uint32_t nLength)
{
    static const char s_digits[] = "0123456789abcdef";
    const auto* p = static_cast<const std::uint8_t*>(pData);
    std::string out;
    out.reserve(std::size_t(nLength) * 2);
    for (std::uint32_t i = 0; i < nLength; ++i) {
        out += s_digits[p[i] >> 4];
        out += s_digits[p[i] & 0x0F];
    }
    return out;
}

std::string Status(USBSTATUS status)
{
    // Eight digits and the terminating null. The cast makes the argument match %x, so a status of
    // 0 is written as "00000000".
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(status));
    return buf;
}

std::string Endpoint(std::uint8_t nEndpoint)
{
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(nEndpoint));
    return buf;
}

// Holds a share of the trace transport, so the file and the inner transport outlive every handle
// still in use. m_pTrace is declared before m_pInner and is therefore destroyed after it: the
// inner handle goes while its transport still exists.
class CTraceHandle : public IUsbHandle
{
public:
    CTraceHandle(std::shared_ptr<CTraceTransport> pTrace, std::unique_ptr<IUsbHandle> pInner)
        : m_pTrace(std::move(pTrace)), m_pInner(std::move(pInner))
    {
    }

    USBSTATUS OpenInstance(std::uint32_t nIndex, HDEVLIST hList) override
    {
        const USBSTATUS status = m_pInner->OpenInstance(nIndex, hList);
        m_pTrace->WriteLine("open " + std::to_string(nIndex) + " " + Status(status));
        return status;
    }

    void CloseInstance() override
    {
        // Asked before the call, because afterwards the handle no longer tells whether there was
        // anything to close.
        const bool bWasOpen = m_pInner->IsInstanceOpen();
        m_pInner->CloseInstance();
        if (bWasOpen)
            m_pTrace->WriteLine("close");
    }

    bool IsInstanceOpen() const override { return m_pInner->IsInstanceOpen(); }

    USBSTATUS QueryDeviceDescriptor(std::uint8_t descriptor[USB_DEVICE_DESCRIPTOR_SIZE]) override
    {
        const USBSTATUS status = m_pInner->QueryDeviceDescriptor(descriptor);
        // The buffer is written out whatever the status. After a failed query the digits are what
        // the buffer then holds, so the status has to be read first.
        m_pTrace->WriteLine("descriptor " + Status(status) + " " + Hex(descriptor, 18));
        return status;
    }

    USBSTATUS RequestReset() override
    {
        const USBSTATUS status = m_pInner->RequestReset();
        // The line has no status field; the status goes to the caller alone. Unconfigure and
        // UnbindEndpoint do the same.
        m_pTrace->WriteLine("reset");
        return status;
    }

    USBSTATUS Configure(std::uint32_t nConfigIndex, std::uint32_t nInterface, std::uint32_t nAltSetting,
                        std::uint32_t nMaxTransfer) override
    {
        const USBSTATUS status = m_pInner->Configure(nConfigIndex, nInterface, nAltSetting, nMaxTransfer);
        m_pTrace->WriteLine("configure " + Status(status));
        return status;
    }

    USBSTATUS Unconfigure() override
    {
        const USBSTATUS status = m_pInner->Unconfigure();
        m_pTrace->WriteLine("unconfigure");
        return status;
    }

    USBSTATUS BindEndpoint(std::uint8_t nEndpoint) override
    {
        const USBSTATUS status = m_pInner->BindEndpoint(nEndpoint);
        // Remembered because UnbindEndpoint gets no endpoint argument and its line must name one.
        // A refused bind leaves the earlier value; an unbind with nothing bound is written as
        // "unbind 00".
        if (status == USB_STATUS_SUCCESS)
            m_nEndpoint = nEndpoint;
        m_pTrace->WriteLine("bind " + Endpoint(nEndpoint) + " " + Status(status));
        return status;
    }

    USBSTATUS UnbindEndpoint() override
    {
        const USBSTATUS status = m_pInner->UnbindEndpoint();
        m_pTrace->WriteLine("unbind " + Endpoint(m_nEndpoint));
        m_nEndpoint = 0;
        return status;
    }

    USBSTATUS BulkWrite(const void* pData, std::uint32_t& nLength, std::uint32_t nTimeoutMs) override
    {
        // nLength is both input and output: the inner call replaces the requested count with the
        // moved count, and the line needs both.
        const std::uint32_t nAsked = nLength;
        const USBSTATUS status = m_pInner->BulkWrite(pData, nLength, nTimeoutMs);
        WriteOut(pData, nAsked, nLength, status);
        return status;
    }

    // The run goes to the inner handle whole, so it stays queued; the lines follow it, one
    // per transfer reported, exactly as one BulkWrite each would have written them.
    USBSTATUS BulkWriteQueued(SUsbOutTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                              std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        const USBSTATUS status = m_pInner->BulkWriteQueued(pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
        // After a failure the transfer behind the completed ones is reported too, as the one that
        // failed: 3 completed out of 10 gives 4 lines. The min keeps the loop inside the array if
        // all nCount were completed and the status is still a failure.
        const std::uint32_t nReported = std::min(nCount, status == USB_STATUS_SUCCESS ? nCompleted : nCompleted + 1);
        for (std::uint32_t i = 0; i < nReported; ++i)
            WriteOut(pTransfers[i].pData, pTransfers[i].nLength, pTransfers[i].nMoved, pTransfers[i].status);
        return status;
    }

    // The same for a mixed run: its partner's inner handle carries the IN transfers, and the
    // lines are those of one BulkWrite or BulkRead each.
    USBSTATUS BulkRunQueued(IUsbHandle& inPipe, SUsbTransfer* pTransfers, std::uint32_t nCount, std::uint32_t nDepth,
                            std::uint32_t nTimeoutMs, std::uint32_t& nCompleted) override
    {
        // The partner is normally wrapped as well. It is unwrapped so that the inner run gets two
        // inner handles and the IN transfers are not traced a second time; a handle of another
        // class is passed on as it is.
        auto* pIn = dynamic_cast<CTraceHandle*>(&inPipe);
        IUsbHandle& inner = pIn != nullptr ? *pIn->m_pInner : inPipe;
        const USBSTATUS status = m_pInner->BulkRunQueued(inner, pTransfers, nCount, nDepth, nTimeoutMs, nCompleted);
        const std::uint32_t nReported = std::min(nCount, status == USB_STATUS_SUCCESS ? nCompleted : nCompleted + 1);
        for (std::uint32_t i = 0; i < nReported; ++i) {
            const SUsbTransfer& t = pTransfers[i];
            if (t.bIn)
                WriteIn(t.nLength, t.nMoved, t.status);
            else
                WriteOut(t.pData, t.nLength, t.nMoved, t.status);
        }
        return status;
    }

    USBSTATUS BulkRead(void* pBuffer, std::uint32_t& nLength, std::uint32_t nTimeoutMs) override
    {
        const std::uint32_t nAsked = nLength;
        const USBSTATUS status = m_pInner->BulkRead(pBuffer, nLength, nTimeoutMs);
        WriteIn(nAsked, nLength, status);
        return status;
    }

private:
    void WriteIn(std::uint32_t nAsked, std::uint32_t nMoved, USBSTATUS status)
    {
        m_pTrace->WriteLine("in " + std::to_string(nAsked) + " " + std::to_string(nMoved) + " " + Status(status));
    }

    void WriteOut(const void* pData, std::uint32_t nAsked, std::uint32_t nMoved, USBSTATUS status)
    {
        // The data is dumped to the requested length, not the moved one, so a short write still
        // shows everything that was offered. pData must therefore still be readable after the
        // transfer.
        m_pTrace->WriteLine("out " + std::to_string(nAsked) + " " + std::to_string(nMoved) + " " + Status(status) + " "
                            + Hex(pData, nAsked));
    }

    std::shared_ptr<CTraceTransport> m_pTrace;
    std::unique_ptr<IUsbHandle> m_pInner;
    std::uint8_t m_nEndpoint = 0;
};

} // namespace

CTraceTransport::CTraceTransport(std::shared_ptr<IUsbTransport> pInner, const QString& strPath)
    : m_pInner(std::move(pInner))
{
    // Append mode keeps earlier traces and creates a missing file. encodeName turns the path into
    // the form the platform's file calls expect; its temporary lives until fopen has returned.
    m_pFile = std::fopen(QFile::encodeName(strPath).constData(), "a");
}

CTraceTransport::~CTraceTransport()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
}

void CTraceTransport::WriteLine(const std::string& strLine)
{
    // Held across text, newline and flush, so another thread's line cannot slip in between. The
    // flush hands the line to the system at once, and it survives a crash of the program.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pFile == nullptr)
        return;
    std::fputs(strLine.c_str(), m_pFile);
    std::fputc('\n', m_pFile);
    std::fflush(m_pFile);
}

// Device lists pass through untraced. The list is the inner transport's own, which is why
// OpenInstance can give it to the inner handle unchanged.
HDEVLIST CTraceTransport::CreateDeviceList()
{
    return m_pInner->CreateDeviceList();
}

void CTraceTransport::DestroyDeviceList(HDEVLIST hList)
{
    m_pInner->DestroyDeviceList(hList);
}

std::unique_ptr<IUsbHandle> CTraceTransport::CreateHandle()
{
    // shared_from_this needs this object to be owned by a shared_ptr already; on one created any
    // other way it throws std::bad_weak_ptr.
    return std::make_unique<CTraceHandle>(shared_from_this(), m_pInner->CreateHandle());
}

std::vector<SUsbDeviceInfo> CTraceTransport::ListDevices()
{
    return m_pInner->ListDevices();
}
