// Number syntax and range rules against outside text.
// Properties: a parsed number re-prints (decimal and hex) to the same value; the parser
// agrees with a plain reference; an accepted range lies inside one window the operation
// allows; a refused one names the first check that failed.

#include "platform/NumberParse.h"
#include "drive/RangeRules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Reference: ASCII only, same rules written the obvious way.
bool ReferenceParse(const std::string& s, std::uint32_t& v)
{
    std::string digits = s;
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        digits = s.substr(2);
        base = 16;
    }
    if (digits.empty())
        return false;
    unsigned long long acc = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        acc = acc * base + d;
        if (acc > 0xFFFFFFFFull)
            acc = 0x100000000ull;  // saturate and keep checking the remaining characters
    }
    v = acc > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(acc);
    return true;
}

void CheckNumber(const std::string& text)
{
    const QString q = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    std::uint32_t v = 0x5A5A5A5A;
    const bool ok = ParseNumber(q, v);
    std::uint32_t ref = 0;
    const bool refOk = ReferenceParse(text, ref);
    if (ok != refOk || (ok && v != ref))
        std::abort();
    if (!ok && v != 0x5A5A5A5A)
        std::abort();  // the output must stay untouched
    if (ok) {
        std::uint32_t back = 0;
        if (!ParseNumber(QString::number(v), back) || back != v)
            std::abort();
        if (!ParseNumber(QStringLiteral("0x") + QString::number(v, 16), back) || back != v)
            std::abort();
    }
}

bool InAllowedWindow(std::uint32_t a, EDriveOperation op)
{
    return FindWindow(a, op) != nullptr;
}

void CheckRangeRules(FuzzedDataProvider& fdp)
{
    SRangeInput in;
    in.op = fdp.PickValueInArray({EDriveOperation::Download, EDriveOperation::Upload});
    in.mode = fdp.PickValueInArray({ERangeMode::EndAddress, ERangeMode::Length, ERangeMode::FileLength});
    in.strStart = QString::fromLatin1(fdp.ConsumeRandomLengthString(24).c_str());
    in.strEnd = QString::fromLatin1(fdp.ConsumeRandomLengthString(24).c_str());
    in.strLength = QString::fromLatin1(fdp.ConsumeRandomLengthString(24).c_str());
    in.nFileLength = fdp.ConsumeIntegral<std::uint64_t>() >> fdp.ConsumeIntegralInRange(0, 63);
    SRange r;
    const EStatusCode status = CheckRange(in, r);
    std::uint32_t start = 0;
    const bool startOk = ParseNumber(in.strStart, start) && InAllowedWindow(start, in.op);
    if (!startOk) {
        if (status != STATUS_INVALID_START)
            std::abort();
        return;
    }
    if (status == STATUS_OK) {
        const SMemoryWindow* w = FindWindow(r.nStart, in.op);
        if (w == nullptr || r.nStart != start)
            std::abort();
        const bool empty = in.mode == ERangeMode::FileLength && in.nFileLength == 0;
        if (empty) {
            if (r.nEnd != r.nStart - 1)
                std::abort();
        } else if (r.nEnd < r.nStart || r.nEnd > w->nLast) {
            std::abort();  // ranges never cross a window
        }
        return;
    }
    const unsigned expected = in.mode == ERangeMode::EndAddress ? STATUS_INVALID_END : STATUS_INVALID_LENGTH;
    if (status != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckNumber(std::string(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider fdp(data, size);
    CheckRangeRules(fdp);
    return 0;
}
