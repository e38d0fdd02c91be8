#pragma once
// The bytes of one address range, as a hex view shows them: the live drive, a snapshot held
// in memory, a file. The view reads what it draws from its source at every repaint and writes
// a typed byte through it; it never reaches the drive itself.

#include <QObject>

#include <cstdint>

class CByteSource : public QObject
{
    Q_OBJECT

public:
    ~CByteSource() override;

    // The range [BaseAddress(), EndAddress()): the addresses a view over this source shows.
    std::uint32_t BaseAddress() const { return m_nBaseAddress; }
    std::uint32_t EndAddress() const { return m_nEndAddress; }
    std::uint32_t Size() const { return m_nEndAddress - m_nBaseAddress; }

    // Reads nCount bytes from nAddress; returns how many from the start of pBuffer it could
    // give. The rest are not there (a view shows them as "??").
    virtual std::uint32_t Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) = 0;
    // Whether a byte at nAddress may be written; a read-only source allows none.
    virtual bool CanWriteAt(std::uint32_t nAddress) const = 0;
    // True when the byte landed.
    virtual bool Write(std::uint32_t nAddress, std::uint8_t byValue) = 0;
    // Whether the bytes can change by themselves between two reads (the drive does), so that
    // reading again can show something new.
    virtual bool IsLive() const = 0;

signals:
    // Bytes changed by other means than a read, e.g. a byte written through the source.
    void Changed();

protected:
    // An end below the base makes an empty range.
    CByteSource(std::uint32_t nBaseAddress, std::uint32_t nEndAddress);

private:
    std::uint32_t m_nBaseAddress;
    std::uint32_t m_nEndAddress;
};
