#include "drive/WorkerSink.h"

#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"

#include <QLocale>

QString GroupedCount(std::uint64_t n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(n));
}

void CRoutedSink::Progress()
{
    if (m_pReports)
        m_pReports->Progress();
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
    if (m_nRefusedLine != 0) {
        const QString strStatus = StatusText(static_cast<EStatusCode>(nStatus)).trimmed();
        Note(LoadString(IDS_SCRIPT_LINE_REFUSED).arg(m_nRefusedLine).arg(strStatus));
        m_nRefusedLine = 0;
    }
}

void CRoutedSink::LineRefused(std::uint32_t nLine)
{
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
    if (m_pFinished)
        m_pFinished->Finished(worker);
}

void CRoutedSink::Note(const QString& strText)
{
    if (m_pReports)
        m_pReports->Note(strText);
}
