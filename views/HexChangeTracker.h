#pragma once
// What a view's last read brought, compared byte by byte with the read before it. Only those
// two reads are kept: a byte counts as changed when both reads got it from the drive and the
// values differ, so a byte scrolled into view or missing from either read is never changed.

#include <cstdint>
#include <vector>

class CHexChangeTracker
{
public:
    // A new read of nCount bytes from nAddress, of which the first nRead came from the drive.
    void Accept(std::uint32_t nAddress, const std::uint8_t* pBytes, std::uint32_t nCount, std::uint32_t nRead);
    // The user's own write through this view: the next read compares with the value written,
    // so it is not taken for a change by the drive.
    void NoteWrite(std::uint32_t nAddress, std::uint8_t byValue);
    void Clear();

    std::uint32_t Address() const { return m_nAddress; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint32_t ReadCount() const { return m_nRead; }
    const std::uint8_t* Bytes() const { return m_bytes.data(); }
    // By index into the last read.
    bool IsChanged(std::uint32_t nIndex) const { return nIndex < m_changed.size() && m_changed[nIndex] != 0; }
    std::uint32_t ChangedCount() const { return m_nChanged; }
    // The bytes from nAddress on that the last read got, at most nMax; their count.
    std::uint32_t BytesAt(std::uint32_t nAddress, std::uint8_t* pOut, std::uint32_t nMax) const;

private:
    std::uint32_t m_nAddress = 0;
    std::uint32_t m_nRead = 0;
    std::uint32_t m_nChanged = 0;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_changed;
};
