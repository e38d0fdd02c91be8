// The simulator's fault spec (PALOMIR_SIM_FAULTS, --sim-faults) against outside text.
// Properties: a refused spec arms nothing and says why; an accepted one has one fault per
// comma-separated entry, each entry spelling its kind and transfer number (1 or more, none
// twice), checked against a plain ASCII reading of the entry.

#include "sim/SimFaultList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const char* KindName(ESimFault fault)
{
    switch (fault) {
    case ESimFault::Fail: return "fail";
    case ESimFault::Timeout: return "timeout";
    case ESimFault::ShortRead: return "short-read";
    case ESimFault::Unplug: return "unplug";
    case ESimFault::OverlongRead: break;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString strSpec = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<SSimFaultAt> faults;
    QString strError;
    if (!ParseSimFaults(strSpec, faults, strError)) {
        if (!faults.empty() || strError.isEmpty())
            std::abort();
        return 0;
    }
    if (!strError.isEmpty())
        std::abort();
    if (strSpec.trimmed().isEmpty()) {
        if (!faults.empty())
            std::abort();
        return 0;
    }
    const QStringList entries = strSpec.split(QLatin1Char(','));
    if (static_cast<std::size_t>(entries.size()) != faults.size())
        std::abort();
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const char* pszKind = KindName(faults[i].fault);
        if (pszKind == nullptr || faults[i].nTransfer == 0 || !seen.insert(faults[i].nTransfer).second)
            std::abort();
        // Blanks around an entry are the parser's to trim; what is left must be ASCII.
        std::string entry = entries[static_cast<qsizetype>(i)].trimmed().toStdString();
        for (char& c : entry) {
            if (static_cast<unsigned char>(c) >= 0x80)
                std::abort();
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        const std::string kind = std::string(pszKind) + "@";
        if (entry.compare(0, kind.size(), kind) != 0)
            std::abort();
        unsigned long long nValue = 0;
        for (std::size_t k = kind.size(); k < entry.size(); ++k) {
            if (entry[k] < '0' || entry[k] > '9')
                std::abort();
            nValue = nValue * 10 + static_cast<unsigned>(entry[k] - '0');
            if (nValue > 0xFFFFFFFFull)
                std::abort();
        }
        if (entry.size() == kind.size() || nValue != faults[i].nTransfer)
            std::abort();
    }
    return 0;
}
