/*
 * Turns typed watch text into entries, gives an entry its displayed name and value, and breaks a
 * typed value into the drive writes that store it. ParseWatchEntry settles the address and type
 * first, then leaves the final range check to WatchEntryProblem, which uses the download windows.
 * CheckWatchWrite tests against the write windows instead, so an entry that can be watched may
 * still be refused for writing. No state is kept between calls, and failures come back as
 * translated reasons.
 */
#include "drive/WatchEntry.h"

#include "drive/DriveWrite.h"
#include "drive/LabelSet.h"
#include "drive/MemoryMap.h"
#include "drive/RangeRules.h"
#include "platform/NumberParse.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

} // namespace

QString SWatchEntry::Name() const
{
    if (!strLabel.isEmpty())
        return strLabel;
    return QString::asprintf("0x%08X:", nAddress) + ValueTypeName(type);
}

QString SWatchEntry::FormatValue(std::int64_t nValue) const
{
    if (!bHex)
        return QString::number(nValue);
    // Cuts a negative value's sign extension to the type's width: -3 in a two-byte type shows as
    // 0xFFFD. Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t nMask = type.nBytes >= 8 ? ~0ull : (1ull << (8 * type.nBytes)) - 1;
    return QLatin1String("0x")
        + QStringLiteral("%1").arg(std::uint64_t(nValue) & nMask, 2 * type.nBytes, 16, QLatin1Char('0')).toUpper();
}

QString WatchEntryProblem(const SWatchEntry& entry)
{
    const SMemoryWindow* pWindow = FindWindow(entry.nAddress, EDriveOperation::Download);
    if (pWindow == nullptr)
        return Tr("%1 lies in no memory window (%2)").arg(HexNumber(entry.nAddress), AllowedWindows(EDriveOperation::Download));
    // Compared as a distance from the address, so a range near 0xFFFFFFFF cannot wrap past the
    // test. Four bytes starting two below nLast give 3 > 2 and are refused.
    if (std::uint32_t(entry.type.nBytes - 1) > pWindow->nLast - entry.nAddress)
        return Tr("%1 at %2 runs past its window's end at %3")
            .arg(ValueTypeName(entry.type), HexNumber(entry.nAddress), HexNumber(pWindow->nLast));
    return {};
}

std::optional<SWatchEntry> ParseWatchEntry(const QString& strText, const CLabelSet* pLabels, QString* pWhy)
{
    const auto refuse = [&](const QString& strWhy) -> std::optional<SWatchEntry> {
        if (pWhy != nullptr)
            *pWhy = Tr("'%1' is no entry: %2").arg(strText, strWhy);
        return std::nullopt;
    };
    SWatchEntry entry;
    entry.strText = strText;
    // Splitting at the last colon leaves any earlier one in the address or name part.
    const qsizetype nColon = strText.lastIndexOf(QLatin1Char(':'));
    const QString strWhere = (nColon < 0 ? strText : strText.left(nColon)).trimmed();
    const SLabel* pLabel = pLabels != nullptr ? pLabels->Find(strWhere) : nullptr;
    std::optional<SValueType> type;
    if (nColon >= 0) {
        type = ParseValueType(strText.mid(nColon + 1).trimmed());
        if (!type)
            return refuse(Tr("\"%1\" is no type: u8, i8, u16, i16, u32 or i32, with le appended for little-endian")
                              .arg(strText.mid(nColon + 1).trimmed()));
    }
    // A label match wins before the text is tried as a number, and a type typed after the colon
    // overrides the label's own.
    if (pLabel != nullptr) {
        entry.strLabel = pLabel->strName;
        entry.nAddress = pLabel->nAddress;
        if (!type)
            type = pLabel->type;
        if (!type)
            return refuse(Tr("label %1 has no type: write %1:TYPE").arg(pLabel->strName));
    } else {
        if (!ParseNumber(strWhere, entry.nAddress)) {
            if (IsLabelName(strWhere))
                return refuse(Tr("%1 is no label").arg(strWhere));
            return refuse(NotANumberReason(Tr("Address"), strWhere));
        }
        if (!type)
            return refuse(Tr("write ADDRESS:TYPE (u8, i16, u32le, ...)"));
    }
    entry.type = *type;
    const QString strProblem = WatchEntryProblem(entry);
    if (!strProblem.isEmpty())
        return refuse(strProblem);
    return entry;
}

EStatusCode CheckWatchWrite(const SWatchEntry& entry, const QString& strValue, std::vector<SDriveWrite>& writes,
                            SRefusal* pRefusal)
{
    // Emptied before any check, so a refusal never leaves writes from an earlier call.
    writes.clear();
    const unsigned nBytes = unsigned(entry.type.nBytes);
    if (!WriteFitsWindow(entry.nAddress, nBytes)) {
        return Refuse(pRefusal, STATUS_INVALID_ADDRESS, ERefusalField::Address,
                      Tr("%1 at %2 is not in drive RAM (%3)")
                          .arg(ValueTypeName(entry.type), HexNumber(entry.nAddress),
                               AllowedWindows(EDriveOperation::WriteBar)));
    }
    std::uint8_t bytes[4] = {};
    QString strWhy;
    if (!EncodeValue(entry.type, strValue.trimmed(), bytes, &strWhy))
        return Refuse(pRefusal, STATUS_INVALID_DATA, ERefusalField::Value, strWhy);
    // A 16-bit write lands high byte first: the pair's first byte is its high byte.
    for (unsigned i = 0; i < nBytes;) {
        // The bytes are already in address order here: 12 34 56 78 at 0x8100 becomes 0x1234 at
        // 0x8100 and 0x5678 at 0x8102.
        if (nBytes - i >= 2) {
            const std::uint32_t nData = std::uint32_t(bytes[i]) << 8 | bytes[i + 1];
            writes.push_back(SDriveWrite{entry.nAddress + i, WriteMemoryValue(nData, 2), 2});
            i += 2;
        } else {
            writes.push_back(SDriveWrite{entry.nAddress + i, WriteMemoryValue(bytes[i], 1), 1});
            ++i;
        }
    }
    return STATUS_OK;
}
