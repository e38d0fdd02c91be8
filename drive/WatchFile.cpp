/*
 * Saves a watch list in the label file's text format and reads it back. FormatWatchList turns
 * entries into label lines and ParseWatchList reverses that, so both must keep the same
 * conventions: a made-up name stands for an entry without a label, and a "hex" comment carries the
 * display mode. The file functions add only opening, reading and saving around these two.
 */
#include "drive/WatchFile.h"

#include "drive/LabelsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

const QLatin1String HEX_COMMENT("hex");

// Unique for each address and type, so that one address may be watched as two types.
QString AddressName(std::uint32_t nAddress, const SValueType& type)
{
    // Only the address part is upper-cased; the type name keeps its case, as in "_8100.u32le".
    return QStringLiteral("_%1.").arg(nAddress, 0, 16).toUpper() + ValueTypeName(type);
}

} // namespace

SWatchRead ParseWatchList(const QByteArray& text, const QString& strFileName)
{
    SWatchRead result;
    const SLabelsRead lines = ParseLabels(text, strFileName);
    if (!lines.IsOk()) {
        result.strError = lines.strError;
        return result;
    }
    std::uint32_t nLine = 0;
    for (const SLabel& label : lines.labels) {
        nLine += std::uint32_t(label.notes.size()) + 1;
        QString strWhy;
        // Tested first because the type is dereferenced once this chain passes.
        if (!label.type)
            strWhy = Tr("a watch entry needs a TYPE after its name");
        else if (label.nLength != DefaultLabelLength(label.type))
            strWhy = Tr("a watch entry has no length: its type gives it");
        else if (!label.strComment.isEmpty() && label.strComment != HEX_COMMENT)
            strWhy = Tr("\"# %1\": the only comment a watch entry takes is \"# hex\"").arg(label.strComment);
        if (!strWhy.isEmpty()) {
            // One bad line rejects the whole list, including entries already accepted.
            result.entries.clear();
            result.strError = Tr("%1 line %2: %3").arg(strFileName).arg(nLine).arg(strWhy);
            return result;
        }
        SWatchEntry entry;
        entry.nAddress = label.nAddress;
        entry.type = *label.type;
        entry.bHex = label.strComment == HEX_COMMENT;
        // A name equal to the one made from this address and type means there was no label; the
        // same name at another address stays a label.
        if (label.strName.compare(AddressName(label.nAddress, *label.type), Qt::CaseInsensitive) != 0)
            entry.strLabel = label.strName;
        // Set after strLabel, which Name() reads.
        entry.strText = entry.Name();
        result.entries.push_back(entry);
    }
    return result;
}

SWatchRead ReadWatchFile(const QString& strPath)
{
    QFile file(strPath);
    SWatchRead result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.strError = Tr("Cannot open %1: %2").arg(strPath, file.errorString());
        return result;
    }
    const QByteArray text = file.readAll();
    // readAll() returns what it got even on failure, so only error() reveals a short read.
    if (file.error() != QFileDevice::NoError) {
        result.strError = Tr("Cannot read %1: %2").arg(strPath, file.errorString());
        return result;
    }
    return ParseWatchList(text, strPath);
}

QByteArray FormatWatchList(const std::vector<SWatchEntry>& entries)
{
    std::vector<SLabel> lines;
    for (const SWatchEntry& entry : entries) {
        SLabel line;
        line.strName = entry.strLabel.isEmpty() ? AddressName(entry.nAddress, entry.type) : entry.strLabel;
        line.nAddress = entry.nAddress;
        line.type = entry.type;
        // ParseWatchList refuses any other length when the file is read back.
        line.nLength = DefaultLabelLength(line.type);
        if (entry.bHex)
            line.strComment = HEX_COMMENT;
        lines.push_back(line);
    }
    return FormatLabels(lines);
}

bool WriteWatchFile(const QString& strPath, const std::vector<SWatchEntry>& entries, QString* pWhy)
{
    QSaveFile file(strPath);
    const QByteArray text = FormatWatchList(entries);
    // QSaveFile replaces the target only on commit, so a failed open or short write leaves the
    // existing file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (pWhy != nullptr)
        *pWhy = Tr("Cannot write %1: %2").arg(strPath, file.errorString());
    return false;
}

QString WatchFileFor(const QString& strLabelsPath)
{
    const QFileInfo info(strLabelsPath);
    // Only the last suffix moves: "a.b.txt" gives "a.b.watch.txt" in the same folder.
    return info.dir().filePath(info.completeBaseName() + QLatin1String(".watch.") + info.suffix());
}
