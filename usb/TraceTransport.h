#pragma once
// Wraps any transport and appends one line per handle operation to a file, for service
// diagnosis:
//
//   open <index> <status>
//   descriptor <status> <18 bytes hex>
//   reset | configure <status> | unconfigure | close
//   bind <endpoint hex> <status> | unbind <endpoint hex>
//   out <requested> <moved> <status> <data hex>
//   in <requested> <moved> <status>
//
// Index and byte counts are decimal, statuses 8 hex digits, endpoints 2; all hex is
// lower-case without separators. "close" is written only for a handle that was open. Lines
// from several threads never mix, and each is flushed as it is written. A queued run of
// writes is written when it returns: one "out" line per transfer it reports, in order; a
// mixed queued run likewise, with "in" lines for its IN transfers.

#include "usb/UsbTransport.h"

#include <QString>

#include <cstdio>
#include <memory>
#include <mutex>

class CTraceTransport : public IUsbTransport, public std::enable_shared_from_this<CTraceTransport>
{
public:
    CTraceTransport(std::shared_ptr<IUsbTransport> pInner, const QString& strPath);
    ~CTraceTransport() override;
    CTraceTransport(const CTraceTransport&) = delete;
    CTraceTransport& operator=(const CTraceTransport&) = delete;

    // False when the file could not be opened for appending; the transport then traces nothing.
    bool IsTracing() const { return m_pFile != nullptr; }

    HDEVLIST CreateDeviceList() override;
    void DestroyDeviceList(HDEVLIST hList) override;
    std::unique_ptr<IUsbHandle> CreateHandle() override;
    std::vector<SUsbDeviceInfo> ListDevices() override;

    void WriteLine(const std::string& strLine);

private:
    std::shared_ptr<IUsbTransport> m_pInner;
    std::mutex m_mutex;
    std::FILE* m_pFile = nullptr;
};
