#pragma once
// The labels of one session, sorted by address (the longer range first when two start
// together, then by name). Every change emits Changed() and marks the set modified until it
// is saved (SetModified(false)). QtCore only: the GUI's dock and views and palomir-cli use it.

#include "drive/Label.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

class CLabelSet : public QObject
{
    Q_OBJECT

public:
    explicit CLabelSet(QObject* pParent = nullptr);

    // False, with *pWhy filled and nothing changed, when the label is no good (LabelProblem)
    // or its name is taken ("tick_count is a label already").
    bool Add(const SLabel& label, QString* pWhy = nullptr);
    // Puts label in the place of the one named strName (it may rename it), keeping the old
    // one's notes when the new one brings none. False, with *pWhy, when there is no such
    // label, the new one is no good, or its new name is another's.
    bool Replace(const QString& strName, const SLabel& label, QString* pWhy = nullptr);
    // False when there is no label of that name. Its notes go to the label after it, or to
    // the trailing notes.
    bool Remove(const QString& strName);
    // All labels at once, as a file gives them (checked as by Add, all or none: false with
    // *pWhy naming the first bad one). The set is then unmodified: it is what the file holds;
    // the trailing notes are cleared (the file's are set after).
    bool SetAll(const std::vector<SLabel>& labels, QString* pWhy = nullptr);
    // No labels (modified when there were some), and no notes.
    void Clear();
    // The file's notes after its last label, written back after the last label.
    const QStringList& TrailingNotes() const { return m_trailingNotes; }
    void SetTrailingNotes(const QStringList& notes) { m_trailingNotes = notes; }

    const std::vector<SLabel>& Labels() const { return m_labels; }
    bool IsEmpty() const { return m_labels.empty(); }
    // The pointers below stay valid until the next change.
    const SLabel* Find(const QString& strName) const;
    // The label whose range holds nAddress: of several, the one starting last, and of those
    // the shortest (the innermost when ranges nest). Null when none does.
    const SLabel* Covering(std::uint32_t nAddress) const;
    // The labels whose ranges meet [nFirst, nLast], in the set's order (what a view draws).
    std::vector<const SLabel*> Overlapping(std::uint32_t nFirst, std::uint32_t nLast) const;
    // Covering's label as "name" or "name+0x23"; empty when no label holds nAddress.
    QString NameAt(std::uint32_t nAddress) const;
    // A label name's address; nothing for a name that is no label (numbers are not parsed).
    std::optional<std::uint32_t> ResolveAddress(const QString& strName) const;

    // Unsaved changes.
    bool IsModified() const { return m_bModified; }
    void SetModified(bool bModified) { m_bModified = bModified; }

signals:
    void Changed();

private:
    QString AddProblem(const SLabel& label, const QString& strIgnoredName) const;
    void Insert(const SLabel& label);

    std::vector<SLabel> m_labels;
    QStringList m_trailingNotes;
    bool m_bModified = false;
};
