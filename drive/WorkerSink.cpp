/*
 * Words progress and results for the user, and routes one job's reports to their receivers.
 * ProgressText and ResultText build translated sentences from the task and result structs.
 * CRoutedSink forwards to m_pReports, sends Finished to m_pFinished alone and Result to both. Its
 * only changing state is the refused line number: LineRefused stores it, and the next Error or
 * Refused turns it into a note and clears it, so LineRefused has to come before the status it
 * belongs to.
 */
#include "drive/WorkerSink.h"

#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

QString GroupedCount(std::uint64_t n)
{
    // The fixed locale keeps the comma grouping whatever the user's settings: 65536 gives
    // "65,536".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(n));
}

namespace {

QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Results", pszText);
}

QString Hex(std::uint32_t n)
{
    return QString::asprintf("0x%X", n);
}

} // namespace

QString ProgressText(const SWorkerTask& task, int nPercent)
{
    const QString strRange = Hex(task.nStart) + QChar(0x2013) + Hex(task.nEnd);
    QString strWhat;
    switch (task.task) {
    // Returns before the percentage is appended, so an idle task gives an empty text.
    case ETask::None: return {};
    case ETask::Download: strWhat = Tr("Downloading %1").arg(strRange); break;
    case ETask::Upload: strWhat = Tr("Uploading %1").arg(strRange); break;
    case ETask::Verify: strWhat = Tr("Verifying %1").arg(strRange); break;
    case ETask::Script: strWhat = Tr("Running %1").arg(QFileInfo(task.strFileName).fileName()); break;
    case ETask::Find: strWhat = Tr("Searching %1").arg(strRange); break;
    case ETask::Scan: strWhat = Tr("Scanning %1").arg(strRange); break;
    case ETask::Snapshot: strWhat = Tr("Reading %1").arg(strRange); break;
    }
    // The last percent sign has no digit after it, so arg leaves it as it is.
    return strWhat + QChar(0x2026) + Tr(" %1 %").arg(nPercent);
}

QString ResultText(const SWorkerResult& r)
{
    const QString strDone = GroupedCount(r.nDone);
    const QString strTotal = GroupedCount(r.nTotal);
    const QString strFile = QFileInfo(r.strFileName).fileName();
    switch (r.worker) {
    case EWorker::Download:
        if (!r.bComplete)
            return Tr("Download stopped after %1 of %2 bytes from %3").arg(strDone, strTotal, Hex(r.nStart));
        // The first arg fills %1 to %3 together and leaves %4 for the seconds: 370 ms becomes
        // "0.37".
        return Tr("Downloaded %1 bytes from %2 to %3 in %4 s")
            .arg(strDone, Hex(r.nStart), strFile)
            .arg(double(r.nElapsedMs) / 1000.0, 0, 'f', 2);
    case EWorker::Upload: {
        if (!r.bComplete)
            return Tr("Upload stopped after %1 of %2 bytes to %3").arg(strDone, strTotal, Hex(r.nStart));
        QString strText = Tr("Uploaded %1 bytes to %2").arg(strDone, Hex(r.nStart));
        switch (r.verify) {
        case SWorkerResult::EVerify::NotAsked: break;
        case SWorkerResult::EVerify::Verified: strText += Tr(", verified"); break;
        case SWorkerResult::EVerify::Differs: strText += Tr(", verify failed"); break;
        case SWorkerResult::EVerify::NotCompared: strText += Tr(", not verified"); break;
        }
        return strText;
    }
    case EWorker::Script:
        if (!r.bComplete)
            return Tr("Script %1: %2 of %3 lines written").arg(strFile, strDone, strTotal);
        // A count of one has its own sentence, so that each form can be translated whole.
        return (r.nDone == 1 ? Tr("Script %1: %2 line written") : Tr("Script %1: %2 lines written")).arg(strFile, strDone);
    case EWorker::Find: {
        if (!r.bComplete)
            return Tr("Search stopped after %1 of %2 bytes").arg(strDone, strTotal);
        const QString strWhere = r.nRanges > 1 ? Tr("%1 regions").arg(r.nRanges)
                                               : Hex(r.nStart) + QChar(0x2013) + Hex(r.nEnd);
        // Tested before bFindAll, so nFoundAt is named only when there was a match.
        if (r.nMatches == 0)
            return Tr("Not found in %1").arg(strWhere);
        if (!r.bFindAll)
            return Tr("Found at %1").arg(Hex(r.nFoundAt));
        return (r.nMatches == 1 ? Tr("Found %1 match in %2") : Tr("Found %1 matches in %2"))
            .arg(GroupedCount(r.nMatches), strWhere);
    }
    case EWorker::Scan: {
        if (!r.bComplete)
            return Tr("Scan pass stopped after %1 of %2 bytes: the candidates are as they were").arg(strDone, strTotal);
        const QString strRange = Hex(r.nStart) + QChar(0x2013) + Hex(r.nEnd);
        // The pass number takes the lowest marker, %1; the next call then fills %2 and %3.
        return (r.nMatches == 1 ? Tr("Scan pass %1 of %2: %3 candidate") : Tr("Scan pass %1 of %2: %3 candidates"))
            .arg(r.nPass)
            .arg(strRange, GroupedCount(r.nMatches));
    }
    case EWorker::Snapshot:
        if (!r.bComplete)
            return Tr("Snapshot stopped after %1 of %2 bytes").arg(strDone, strTotal);
        return Tr("Snapshot of %1 taken").arg(Hex(r.nStart) + QChar(0x2013) + Hex(r.nEnd));
    case EWorker::Watch: {
        // nDone samples in nElapsedMs, from the first sample's read to the last's.
        const double fRate = r.nElapsedMs > 0 && r.nDone > 1 ? double(r.nDone - 1) * 1000.0 / double(r.nElapsedMs) : 0.0;
        return Tr("Watch stopped after %1 samples, %2 a second").arg(strDone).arg(fRate, 0, 'f', 1);
    }
    }
    return {};
}

void CRoutedSink::Progress()
{
    if (m_pReports)
        m_pReports->Progress();
}

void CRoutedSink::Task(const SWorkerTask& task)
{
    if (m_pReports)
        m_pReports->Task(task);
}

void CRoutedSink::Result(const SWorkerResult& result)
{
    if (m_pReports)
        m_pReports->Result(result);
    // When the frame started the job both pointers are the same sink, and without this test it
    // would get the result twice.
    if (m_pFinished && m_pFinished != m_pReports)
        m_pFinished->Result(result);
}

void CRoutedSink::Step()
{
    if (m_pReports)
        m_pReports->Step();
}

void CRoutedSink::Error(unsigned nStatus)
{
    if (m_pReports)
        m_pReports->Error(nStatus);
    // Comes after the status is forwarded, so the note follows the error it explains.
    NoteRefusedLine(nStatus);
}

void CRoutedSink::Refused(const SRefusal& refusal)
{
    if (m_pReports) {
        // A script line's reason names the line, as the note does.
        SRefusal named = refusal;
        // The line number must be used here, before NoteRefusedLine below resets it. The change
        // goes into a copy, as the caller's refusal is const.
        if (m_nRefusedLine != 0)
            named.strReason = Tr("line %1: %2").arg(m_nRefusedLine).arg(refusal.strReason);
        m_pReports->Refused(named);
    }
    NoteRefusedLine(refusal.status);
}

void CRoutedSink::NoteRefusedLine(unsigned nStatus)
{
    // Lines count from 1, so 0 means that no line is pending and the status stands alone. The
    // reset below keeps a later status from being blamed on the same line.
    if (m_nRefusedLine != 0) {
        const QString strStatus = StatusText(static_cast<EStatusCode>(nStatus)).trimmed();
        Note(LoadString(IDS_SCRIPT_LINE_REFUSED).arg(m_nRefusedLine).arg(strStatus));
        m_nRefusedLine = 0;
    }
}

void CRoutedSink::LineRefused(std::uint32_t nLine)
{
    // Only remembered here: the note also needs the status text, which arrives with the next Error
    // or Refused.
    m_nRefusedLine = nLine;
}

void CRoutedSink::Disconnected()
{
    if (m_pReports)
        m_pReports->Disconnected();
}

void CRoutedSink::UpdateView()
{
    if (m_pReports)
        m_pReports->UpdateView();
}

void CRoutedSink::Finished(EWorker worker)
{
    // m_pReports does not hear this unless it is also m_pFinished, which the constructor arranges
    // when no second sink is given.
    if (m_pFinished)
        m_pFinished->Finished(worker);
}

void CRoutedSink::Note(const QString& strText)
{
    if (m_pReports)
        m_pReports->Note(strText);
}
