// A search's pattern from outside text, and the matcher over a buffer from the same input.
// Properties: a parsed pattern is non-empty, its bytes and mask have one size and no byte
// has a bit outside its mask; a refusal says why; the matcher's Next, Previous and All agree
// with a plain reference on a small buffer.

#include "drive/FindMatcher.h"
#include "drive/FindPattern.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

bool MatchesAt(const SFindPattern& p, const std::uint8_t* pBytes)
{
    for (std::size_t i = 0; i < p.Size(); ++i) {
        if ((pBytes[i] & p.mask[i]) != p.bytes[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    FuzzedDataProvider input(pData, nSize);
    SFindQuery query;
    query.kind = static_cast<EFindKind>(input.ConsumeIntegralInRange<int>(0, 2));
    query.bUtf16 = input.ConsumeBool();
    query.strType = QString::fromStdString(input.ConsumeRandomLengthString(8));
    query.strText = QString::fromUtf8(input.ConsumeRandomLengthString(64));
    const std::vector<std::uint8_t> buffer = input.ConsumeRemainingBytes<std::uint8_t>();

    SFindPattern pattern;
    QString strWhy;
    if (!ParseFindQuery(query, pattern, &strWhy)) {
        Check(!strWhy.isEmpty() && pattern.Size() == 0);
        return 0;
    }
    Check(pattern.Size() > 0 && pattern.mask.size() == pattern.bytes.size());
    for (std::size_t i = 0; i < pattern.Size(); ++i)
        Check((pattern.bytes[i] & ~pattern.mask[i]) == 0);

    const CFindMatcher matcher(pattern);
    const std::size_t n = buffer.size();
    std::vector<std::size_t> reference;
    for (std::size_t s = 0; s + pattern.Size() <= n; ++s) {
        if (MatchesAt(pattern, buffer.data() + s))
            reference.push_back(s);
    }
    Check(matcher.All(buffer.data(), n) == reference);
    for (std::size_t nFrom = 0; nFrom <= n; ++nFrom) {
        std::size_t nNext = CFindMatcher::npos, nPrevious = CFindMatcher::npos;
        for (const std::size_t s : reference) {
            if (s >= nFrom && nNext == CFindMatcher::npos)
                nNext = s;
            if (s < nFrom)
                nPrevious = s;
        }
        Check(matcher.Next(buffer.data(), n, nFrom) == nNext);
        Check(matcher.Previous(buffer.data(), n, nFrom) == nPrevious);
    }
    return 0;
}
