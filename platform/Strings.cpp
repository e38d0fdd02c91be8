/*
 * Scans the string table in order for an id and translates the first entry that matches.
 */
#include "platform/Strings.h"

#include "res/StringTable.h"

#include <QCoreApplication>

bool LoadString(std::uint32_t nId, QString& out)
{
    for (const SStringResource& entry : StringTable()) {
        if (entry.nId == nId) {
            out = QCoreApplication::translate("StringTable", entry.pszText);
            return true;
        }
    }
    return false;
}

QString LoadString(std::uint32_t nId)
{
    // A miss leaves this string untouched, so its initial empty value is the answer.
    QString text;
    LoadString(nId, text);
    return text;
}
