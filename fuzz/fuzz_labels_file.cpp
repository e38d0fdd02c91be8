// Whole labels files, as a user might write them by hand.
// Properties: a file that is accepted, written and read again gives the same labels, and is
// written the same way again; accepted names are label names and unique, and every label
// lies inside one memory window and is taken by a label set as it is; a refusal keeps no
// labels and names a line within the file, in "FILE line N: why".

#include "drive/LabelSet.h"
#include "drive/LabelsFile.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// The lines ParseLabels counts: LF ends one, a last line without it counts too.
std::uint32_t LineCount(const QByteArray& text)
{
    const std::uint32_t nEnds = std::uint32_t(text.count('\n'));
    return nEnds + (!text.isEmpty() && !text.endsWith('\n') ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString strName = QStringLiteral("fuzz.txt");
    const SLabelsRead read = ParseLabels(text, strName);

    if (!read.IsOk()) {
        Check(read.labels.empty());
        Check(read.nLine >= 1 && read.nLine <= LineCount(text));
        Check(read.strError.startsWith(QStringLiteral("fuzz.txt line %1: ").arg(read.nLine)));
        return 0;
    }
    Check(read.nLine == 0);
    Check(read.labels.size() <= LineCount(text));
    QSet<QString> names;
    for (const SLabel& label : read.labels) {
        Check(IsLabelName(label.strName));
        Check(!names.contains(label.strName));
        names.insert(label.strName);
        Check(LabelProblem(label).isEmpty());
    }

    // Labels, their notes and the notes after the last come back as they were.
    const QByteArray written = FormatLabels(read.labels, read.trailingNotes);
    const SLabelsRead again = ParseLabels(written, strName);
    Check(again.IsOk());
    Check(again.labels == read.labels);
    Check(again.trailingNotes == read.trailingNotes);
    Check(FormatLabels(again.labels, again.trailingNotes) == written);

    CLabelSet set;
    Check(set.SetAll(read.labels));
    for (const SLabel& label : read.labels) {
        Check(set.ResolveAddress(label.strName) == label.nAddress);
        const SLabel* pCovering = set.Covering(label.nAddress);
        Check(pCovering != nullptr && pCovering->nAddress == label.nAddress && pCovering->nLength <= label.nLength);
    }
    return 0;
}
