/*
 * Holds the labels in one vector kept sorted by LabelBefore, which the address lookups depend on.
 * Add, Replace and SetAll check everything before they touch the set, so a refusal leaves it as it
 * was. A change is finished and the modified flag set before Changed() is emitted, so a connected
 * slot sees the new state. Notes travel with their labels, or go to the trailing notes when no
 * label follows.
 */
#include "drive/LabelSet.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

// Puts an enclosing range before a shorter one with the same start, 0x100+0x40 before 0x100+4, so
// that Covering, walking backwards, meets the inner one first. Names are unique in the set, so the
// last comparison leaves no ties.
bool LabelBefore(const SLabel& a, const SLabel& b)
{
    if (a.nAddress != b.nAddress)
        return a.nAddress < b.nAddress;
    if (a.nLength != b.nLength)
        return a.nLength > b.nLength;
    return a.strName < b.strName;
}

bool Fail(QString* pWhy, const QString& strWhy)
{
    if (pWhy != nullptr)
        *pWhy = strWhy;
    return false;
}

} // namespace

CLabelSet::CLabelSet(QObject* pParent)
    : QObject(pParent)
{
}

// strIgnoredName is the label being replaced: without it, an edit that keeps the name would
// collide with itself.
QString CLabelSet::AddProblem(const SLabel& label, const QString& strIgnoredName) const
{
    const QString strProblem = LabelProblem(label);
    if (!strProblem.isEmpty())
        return strProblem;
    if (label.strName != strIgnoredName && Find(label.strName) != nullptr)
        return Tr("%1 is a label already").arg(label.strName);
    return QString();
}

void CLabelSet::Insert(const SLabel& label)
{
    m_labels.insert(std::upper_bound(m_labels.begin(), m_labels.end(), label, LabelBefore), label);
}

bool CLabelSet::Add(const SLabel& label, QString* pWhy)
{
    const QString strProblem = AddProblem(label, QString());
    if (!strProblem.isEmpty())
        return Fail(pWhy, strProblem);
    Insert(label);
    m_bModified = true;
    emit Changed();
    return true;
}

bool CLabelSet::Replace(const QString& strName, const SLabel& label, QString* pWhy)
{
    const auto it = std::find_if(m_labels.begin(), m_labels.end(),
                                 [&](const SLabel& other) { return other.strName == strName; });
    if (it == m_labels.end())
        return Fail(pWhy, Tr("%1 is no label").arg(strName));
    const QString strProblem = AddProblem(label, strName);
    if (!strProblem.isEmpty())
        return Fail(pWhy, strProblem);
    // Copied before the erase, which shifts the vector's elements: label may refer to one of them,
    // and the old notes are out of reach once it is gone.
    SLabel replacement = label;
    if (replacement.notes.isEmpty())
        replacement.notes = it->notes;
    // Erased and inserted anew rather than overwritten, since a new address or length may belong
    // elsewhere in the order.
    m_labels.erase(it);
    Insert(replacement);
    m_bModified = true;
    emit Changed();
    return true;
}

bool CLabelSet::Remove(const QString& strName)
{
    const auto it = std::find_if(m_labels.begin(), m_labels.end(),
                                 [&](const SLabel& label) { return label.strName == strName; });
    if (it == m_labels.end())
        return false;
    const QStringList notes = it->notes;
    const auto next = m_labels.erase(it);
    QStringList& heir = next != m_labels.end() ? next->notes : m_trailingNotes;
    // The removed label's notes stood earlier in the file, so they go in front of the heir's own.
    heir = notes + heir;
    m_bModified = true;
    emit Changed();
    return true;
}

bool CLabelSet::SetAll(const std::vector<SLabel>& labels, QString* pWhy)
{
    // A scratch set runs Add's checks, duplicates among the new labels included, and sorts them.
    // On failure it is dropped and this set is untouched.
    CLabelSet checked;
    for (const SLabel& label : labels) {
        if (!checked.Add(label, pWhy))
            return false;
    }
    m_labels = std::move(checked.m_labels);
    m_trailingNotes.clear();
    m_bModified = false;
    emit Changed();
    return true;
}

void CLabelSet::Clear()
{
    m_trailingNotes.clear();
    if (m_labels.empty())
        return;
    m_labels.clear();
    m_bModified = true;
    emit Changed();
}

const SLabel* CLabelSet::Find(const QString& strName) const
{
    for (const SLabel& label : m_labels) {
        if (label.strName == strName)
            return &label;
    }
    return nullptr;
}

const SLabel* CLabelSet::Covering(std::uint32_t nAddress) const
{
    // Sorted by start: walking back from the last label starting at or before nAddress, the
    // first one holding it starts last; of those starting with it, the shortest comes last.
    auto it = std::upper_bound(m_labels.begin(), m_labels.end(), nAddress,
                               [](std::uint32_t n, const SLabel& label) { return n < label.nAddress; });
    // A label that misses does not end the walk, as a longer one starting earlier may still reach
    // the address: with 0x100+0x40 and 0x110+4, address 0x120 misses the second and is found in
    // the first.
    while (it != m_labels.begin()) {
        --it;
        if (it->Holds(nAddress))
            return &*it;
    }
    return nullptr;
}

std::vector<const SLabel*> CLabelSet::Overlapping(std::uint32_t nFirst, std::uint32_t nLast) const
{
    std::vector<const SLabel*> result;
    for (const SLabel& label : m_labels) {
        // Starts are sorted, so no later label can meet the range. Ends are not, so the labels
        // before this point each need the test below.
        if (label.nAddress > nLast)
            break;
        if (label.Last() >= nFirst)
            result.push_back(&label);
    }
    return result;
}

QString CLabelSet::NameAt(std::uint32_t nAddress) const
{
    const SLabel* pLabel = Covering(nAddress);
    return pLabel != nullptr ? LabelNameWithOffset(*pLabel, nAddress) : QString();
}

std::optional<std::uint32_t> CLabelSet::ResolveAddress(const QString& strName) const
{
    const SLabel* pLabel = Find(strName);
    if (pLabel == nullptr)
        return std::nullopt;
    return pLabel->nAddress;
}
