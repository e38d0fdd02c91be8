#pragma once
// One "Compare with…": a view's bytes against a reference (a snapshot or a file) over the
// range both cover. It keeps an image of the compared bytes, read whole when the compare
// starts; every repaint's read replaces what it covers, so the runs follow what the view
// shows, and bytes out of sight stay as last read. Widget-free.

#include "drive/DifferenceRuns.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class CCompareSession : public QObject
{
    Q_OBJECT

public:
    // reference and image hold the same count of bytes from nBase (image is cut or padded to
    // the reference's length).
    CCompareSession(QString strReferenceName, std::uint32_t nBase, std::vector<std::uint8_t> reference,
                    std::vector<std::uint8_t> image, QObject* pParent = nullptr);

    const QString& ReferenceName() const { return m_strReferenceName; }
    // The compared range [BaseAddress(), EndAddress()).
    std::uint32_t BaseAddress() const { return m_nBase; }
    std::uint32_t EndAddress() const { return m_nBase + static_cast<std::uint32_t>(m_reference.size()); }

    // nCount bytes read at nAddress; what falls in the range replaces the image there. The
    // runs are made again (and Changed emitted) only when a byte changed.
    void Accept(std::uint32_t nAddress, const std::uint8_t* pBytes, std::uint32_t nCount);

    const std::vector<SDifferenceRun>& Runs() const { return m_runs; }
    // The count of bytes that differ.
    std::uint64_t DifferentCount() const;
    // The run holding nAddress, or null.
    const SDifferenceRun* RunAt(std::uint32_t nAddress) const;
    // The first run starting after nAddress, or the last one starting before it; null when
    // there is none that way.
    const SDifferenceRun* NextRun(std::uint32_t nAddress) const;
    const SDifferenceRun* PreviousRun(std::uint32_t nAddress) const;
    // For bytes nAddress + i, i < nCount: 1 where they differ, else 0.
    std::vector<std::uint8_t> DifferingFlags(std::uint32_t nAddress, std::uint32_t nCount) const;

signals:
    void Changed();

private:
    void MakeRuns();

    QString m_strReferenceName;
    std::uint32_t m_nBase;
    std::vector<std::uint8_t> m_reference;
    std::vector<std::uint8_t> m_image;
    std::vector<SDifferenceRun> m_runs;
};
