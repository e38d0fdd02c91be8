/*
 * Stores plot samples as two arrays that move together: one time per sample, and a flat row of
 * values per sample whose width is the trace count. AddSample keeps the times in order and trims
 * both arrays from the front, and the searches in Span and ValueAt depend on that order. The CSV
 * functions turn a range of sample indices, such as Span returns, into text and then a file.
 */
#include "views/PlotRecording.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Quotes inside a quoted field are doubled, so the name a"b is written as "a""b".
QByteArray CsvField(const QString& strText)
{
    QByteArray field = strText.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

} // namespace

QString FormatPlotValue(double value)
{
    // 2^53: beyond it a double no longer holds every integer, and the 'g' form says so.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void CPlotRecording::SetTraces(std::vector<SPlotTrace> traces)
{
    m_traces = std::move(traces);
    // Old values were laid out for the old trace count and would be read with the wrong row width.
    Clear();
}

void CPlotRecording::Clear()
{
    m_times.clear();
    m_values.clear();
    m_nDropped = 0;
}

bool CPlotRecording::AddSample(double tSeconds, const std::vector<std::optional<double>>& values)
{
    // An equal time is accepted, so a gap may share the time of the sample before it.
    if (!std::isfinite(tSeconds) || (!m_times.empty() && tSeconds < m_times.back()))
        return false;
    m_times.push_back(tSeconds);
    for (std::size_t i = 0; i < m_traces.size(); ++i)
        m_values.push_back(i < values.size() && values[i] ? *values[i] : kMissing);
    // A width of at least 1 bounds the times even when there are no traces. With 2 traces and a
    // limit of 1600, sample 801 makes 1602 values, so 801 / 8 = 100 samples go and 701 stay.
    const std::size_t nWidth = std::max<std::size_t>(m_traces.size(), 1);
    if (m_times.size() * nWidth > m_nValueLimit && m_times.size() > 1) {
        const std::size_t nDrop = std::max<std::size_t>(m_times.size() / 8, 1);
        m_times.erase(m_times.begin(), m_times.begin() + std::ptrdiff_t(nDrop));
        m_values.erase(m_values.begin(), m_values.begin() + std::ptrdiff_t(nDrop * m_traces.size()));
        m_nDropped += nDrop;
    }
    return true;
}

bool CPlotRecording::AddGap(double tSeconds)
{
    return AddSample(tSeconds, {});
}

std::optional<double> CPlotRecording::Value(std::size_t nSample, std::size_t nTrace) const
{
    // There is no range check here: the caller must pass a sample and a trace that exist.
    const double value = m_values[nSample * m_traces.size() + nTrace];
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

bool CPlotRecording::IsGap(std::size_t nSample) const
{
    for (std::size_t i = 0; i < m_traces.size(); ++i) {
        if (Value(nSample, i))
            return false;
    }
    return true;
}

std::pair<std::size_t, std::size_t> CPlotRecording::Span(double tFrom, double tTo) const
{
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), tFrom);
    // Searching on from first makes a reversed range come out empty. For times 0, 1, 1, 2, the
    // span from 1 to 1 is [1, 3).
    const auto last = std::upper_bound(first, m_times.end(), tTo);
    return {static_cast<std::size_t>(first - m_times.begin()), static_cast<std::size_t>(last - m_times.begin())};
}

std::optional<double> CPlotRecording::ValueAt(std::size_t nTrace, double t) const
{
    // The search lands one past the wanted sample, hence the - 1 below. Of several samples at the
    // same time the latest wins, and a time after the end reads the last sample.
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), t);
    if (after == m_times.begin() || nTrace >= m_traces.size())
        return std::nullopt;
    return Value(static_cast<std::size_t>(after - m_times.begin()) - 1, nTrace);
}

QByteArray CPlotRecording::FormatCsv(std::size_t nFirst, std::size_t nLast) const
{
    // Only the end is clamped; a start at or past it gives the header line alone.
    nLast = std::min(nLast, SampleCount());
    QByteArray text("time_s");
    for (const SPlotTrace& trace : m_traces)
        text += ',' + CsvField(trace.strName);
    text += '\n';
    for (std::size_t n = nFirst; n < nLast; ++n) {
        text += QByteArray::number(m_times[n], 'f', 6);
        for (std::size_t i = 0; i < m_traces.size(); ++i) {
            text += ',';
            if (const std::optional<double> value = Value(n, i))
                text += FormatPlotValue(*value).toLatin1();
        }
        text += '\n';
    }
    return text;
}

bool CPlotRecording::WriteCsv(const QString& strPath, std::size_t nFirst, std::size_t nLast, QString* pWhy) const
{
    QSaveFile file(strPath);
    const QByteArray text = FormatCsv(nFirst, nLast);
    // The target is replaced only by commit(), so a failed open or a short write leaves the old
    // file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (pWhy != nullptr)
        *pWhy = QCoreApplication::translate("Reasons", "Cannot write %1: %2").arg(strPath, file.errorString());
    return false;
}
