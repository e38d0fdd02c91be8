#pragma once
// What the soak checks after every step, and how a broken rule is reported: with the run's
// seed and the step's number, so that the run can be repeated up to the failing step.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CSimAdapter;

// Every access to the drive (a view's read, a download, an upload, a typed byte) begins with
// the access preamble, which writes this value to these two internal RAM addresses.
constexpr std::uint32_t SOAK_PREAMBLE_A = 0x82B6;
constexpr std::uint32_t SOAK_PREAMBLE_B = 0x82BE;
constexpr std::uint8_t SOAK_PREAMBLE_VALUE = 0x41;
bool IsPreambleAddress(std::uint32_t nAddress);

class CSoakReport
{
public:
    explicit CSoakReport(std::uint32_t nSeed) : m_nSeed(nSeed) {}

    void BeginStep(int nStep, const char* pszOp);
    // Prints the broken rule with the seed, the step and its operation.
    void Violation(const QString& strWhat);

    std::uint32_t Seed() const { return m_nSeed; }
    int Step() const { return m_nStep.load(); }
    const char* Op() const { return m_pszOp.load(); }
    int Violations() const { return m_nViolations; }

private:
    const std::uint32_t m_nSeed;
    std::atomic<int> m_nStep{0};
    std::atomic<const char*> m_pszOp{"start"};
    int m_nViolations = 0;
};

struct SSoakRange
{
    std::uint32_t nStart = 0;
    std::uint32_t nCount = 0;
};

// A copy of the simulated drive memory (ROM and both RAM windows) as the soak's own
// operations left it; the simulated drive must not run by itself.
class CSoakShadow
{
public:
    explicit CSoakShadow(std::shared_ptr<CSimAdapter> pAdapter);

    // The shadow becomes what the drive holds now.
    void Take();
    std::uint8_t Old(std::uint32_t nAddress) const;
    std::vector<std::uint8_t> Now(std::uint32_t nAddress, std::uint32_t nCount) const;

    // Every byte changed since Take() lies inside one of the ranges, or is a preamble address
    // that now holds the preamble's value.
    void CheckOutside(CSoakReport& report, const std::vector<SSoakRange>& allowed) const;
    // The drive holds expected at nAddress; a preamble address may hold the preamble's value.
    bool Holds(std::uint32_t nAddress, const std::vector<std::uint8_t>& expected) const;
    // The drive holds a prefix of expected at nAddress and the old contents after it.
    bool HoldsPrefixOf(std::uint32_t nAddress, const std::vector<std::uint8_t>& expected) const;

private:
    struct SWindow
    {
        std::uint32_t nBase = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::shared_ptr<CSimAdapter> m_pAdapter;
    std::vector<SWindow> m_windows;
};

// A file's bytes as a vector (empty when it cannot be read); whether it exists.
std::vector<std::uint8_t> ReadWholeFile(const QString& strPath, bool& bExists);
QString Hex(std::uint32_t nValue);
