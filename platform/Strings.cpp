#include "platform/Strings.h"

#include "res/StringTable.h"

bool LoadString(std::uint32_t nId, QString& out)
{
    for (const SStringResource& entry : StringTable()) {
        if (entry.nId == nId) {
            out = QString::fromUtf8(entry.pszText);
            return true;
        }
    }
    return false;
}

QString LoadString(std::uint32_t nId)
{
    QString text;
    LoadString(nId, text);
    return text;
}
