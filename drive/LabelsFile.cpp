/*
 * Turns labels into text and back. ReadLabelsFile loads the bytes and ParseLabels cuts them into
 * lines, setting blank and '#' lines aside as notes for the next label and passing the others to
 * ParseLine. FormatLabels reverses this for WriteLabelsFile, so the reading and writing halves
 * have to change together. Errors come back as text in the result or through pWhy.
 */
#include "drive/LabelsFile.h"

#include "drive/RangeRules.h"
#include "platform/NumberParse.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The blank- or tab-separated words of a line's part before its comment.
QStringList Words(QStringView line)
{
    QStringList words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const qsizetype nStart = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        // Blanks at the end of the line leave an empty stretch here, which must not count as a
        // word.
        if (i > nStart)
            words << line.mid(nStart, i - nStart).toString();
    }
    return words;
}

// One line that is not skipped into label; the reason when it is no label.
QString ParseLine(const QString& strLine, SLabel& label)
{
    // The first '#' ends the words even without a blank before it; later ones belong to the
    // comment.
    const qsizetype nHash = strLine.indexOf(QLatin1Char('#'));
    const QStringList words = Words(QStringView(strLine).left(nHash < 0 ? strLine.size() : nHash));
    if (nHash >= 0)
        label.strComment = strLine.mid(nHash + 1).trimmed();

    // There is at least one word: ParseLabels passes on only lines whose first non-blank character
    // exists and is not '#'.
    const QString& strRange = words[0];
    const qsizetype nPlus = strRange.indexOf(QLatin1Char('+'));
    const QString strAddress = nPlus < 0 ? strRange : strRange.left(nPlus);
    if (!ParseNumber(strAddress, label.nAddress))
        return NotANumberReason(Tr("Address"), strAddress);
    // Kept optional to tell an unwritten length, which gets the default, from a written 0, which
    // LabelProblem refuses.
    std::optional<std::uint32_t> length;
    if (nPlus >= 0) {
        const QString strLength = strRange.mid(nPlus + 1);
        std::uint32_t nLength = 0;
        if (!ParseNumber(strLength, nLength))
            return NotANumberReason(Tr("Length"), strLength);
        length = nLength;
    }
    if (words.size() < 2)
        return Tr("no name after the address");
    label.strName = words[1];
    if (words.size() >= 3) {
        label.type = ParseValueType(words[2]);
        if (!label.type) {
            return Tr("\"%1\" is no type: u8, i8, u16, i16, u32 or i32, with le appended for little-endian")
                .arg(words[2]);
        }
    }
    if (words.size() >= 4)
        return Tr("\"%1\" follows the type: a comment starts with #").arg(words[3]);
    // Has to follow the type's parsing, because the default length is the type's size.
    label.nLength = length ? *length : DefaultLabelLength(label.type);
    return LabelProblem(label);
}

} // namespace

SLabelsRead ParseLabels(const QByteArray& text, const QString& strFileName)
{
    SLabelsRead result;
    QHash<QString, std::uint32_t> lineOfName;
    QStringList notes;  // since the last label
    std::uint32_t nLine = 0;
    qsizetype nPos = 0;
    while (nPos < text.size()) {
        qsizetype nEnd = text.indexOf('\n', nPos);
        if (nEnd < 0)
            nEnd = text.size();
        QByteArrayView line(text.constData() + nPos, nEnd - nPos);
        // Steps over the line feed. One at the very end of the text therefore ends the loop and
        // adds no empty last line.
        nPos = nEnd + 1;
        ++nLine;
        if (line.endsWith('\r'))
            line.chop(1);
        const QString strLine = QString::fromUtf8(line);
        const qsizetype nFirst = std::find_if_not(strLine.begin(), strLine.end(), IsBlank) - strLine.begin();
        if (nFirst == strLine.size() || strLine[nFirst] == QLatin1Char('#')) {
            // Without the carriage returns at its end: written back and read again, the
            // note is the same.
            QString strNote = strLine;
            while (strNote.endsWith(QLatin1Char('\r')))
                strNote.chop(1);
            notes.append(strNote);
            continue;
        }

        SLabel label;
        QString strWhy = ParseLine(strLine, label);
        // Looked up only once the line itself is good, so a line's own fault is reported before a
        // repeated name.
        if (strWhy.isEmpty() && lineOfName.contains(label.strName)) {
            strWhy = Tr("%1 is a label already (line %2)").arg(label.strName).arg(lineOfName.value(label.strName));
        }
        if (!strWhy.isEmpty()) {
            // Drops the labels accepted so far, so a caller that overlooks the error gets none
            // rather than part of the file.
            result.labels.clear();
            result.nLine = nLine;
            result.strError = Tr("%1 line %2: %3").arg(strFileName).arg(nLine).arg(strWhy);
            return result;
        }
        lineOfName.insert(label.strName, nLine);
        // Hands over the notes and leaves the list empty for the next label. From "# a", "0x8100
        // x", "# b", label x gets "# a", and "# b" ends up in the trailing notes.
        label.notes = std::exchange(notes, {});
        result.labels.push_back(std::move(label));
    }
    result.trailingNotes = notes;
    return result;
}

SLabelsRead ReadLabelsFile(const QString& strPath)
{
    QFile file(strPath);
    SLabelsRead result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.strError = Tr("Cannot open %1: %2").arg(strPath, file.errorString());
        return result;
    }
    const QByteArray text = file.readAll();
    // readAll has no error result of its own and may return just part of the file, so the device
    // is asked before anything is parsed.
    if (file.error() != QFileDevice::NoError) {
        result.strError = Tr("Cannot read %1: %2").arg(strPath, file.errorString());
        return result;
    }
    return ParseLabels(text, strPath);
}

QString FormatLabelLine(const SLabel& label)
{
    QString strLine = HexNumber(label.nAddress);
    // ParseLine fills in the same default, so leaving it out loses nothing: a label as long as its
    // type has no '+' part, a longer one does.
    if (label.nLength != DefaultLabelLength(label.type))
        strLine += QLatin1Char('+') + HexNumber(label.nLength);
    strLine += QLatin1Char(' ') + label.strName;
    if (label.type)
        strLine += QLatin1Char(' ') + ValueTypeName(*label.type);
    // Neither a name nor a type contains '#', so this is the first one on the line and the comment
    // may hold more.
    if (!label.strComment.isEmpty())
        strLine += QLatin1String("  # ") + label.strComment;
    return strLine;
}

QByteArray FormatLabels(const std::vector<SLabel>& labels, const QStringList& trailingNotes)
{
    QByteArray text;
    const auto addLine = [&text](const QString& strLine) {
        text += strLine.toUtf8();
        text += '\n';
    };
    for (const SLabel& label : labels) {
        for (const QString& strNote : label.notes)
            addLine(strNote);
        addLine(FormatLabelLine(label));
    }
    for (const QString& strNote : trailingNotes)
        addLine(strNote);
    return text;
}

bool WriteLabelsFile(const QString& strPath, const std::vector<SLabel>& labels, const QStringList& trailingNotes,
                     QString* pWhy)
{
    QSaveFile file(strPath);
    const QByteArray text = FormatLabels(labels, trailingNotes);
    // QSaveFile writes to a temporary file that replaces the old one at commit. If opening fails
    // or the write is short, commit is not reached and the temporary file is discarded. Without
    // the Text flag, line ends stay LF on Windows too.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (pWhy != nullptr)
        *pWhy = Tr("Cannot write %1: %2").arg(strPath, file.errorString());
    return false;
}
