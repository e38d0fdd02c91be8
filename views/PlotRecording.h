#pragma once
// What the Plot window shows and exports: named traces and their samples in time order. A
// sample is a time in seconds and one value per trace, any of them missing; a gap (the link
// was lost) is a sample with every value missing, so lines break there and CSV shows empty
// fields. Values are stored as plain doubles, NaN for missing: eight bytes per trace and
// sample, and every value the drive's integer types hold is exact.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

struct SPlotTrace
{
    QString strName;
    QString strUnit;  // traces of one unit share an axis
};

class CPlotRecording
{
public:
    // Starts a new recording of these traces.
    void SetTraces(std::vector<SPlotTrace> traces);
    const std::vector<SPlotTrace>& Traces() const { return m_traces; }
    std::size_t TraceCount() const { return m_traces.size(); }

    // Appends a sample; values beyond the traces are ignored, traces beyond the values are
    // missing. False (and nothing kept) for a time before the last sample's or not finite:
    // the spans and the cursor rely on the order.
    bool AddSample(double tSeconds, const std::vector<std::optional<double>>& values);
    bool AddGap(double tSeconds);
    void Clear();

    // The most values (samples times traces) kept: a watch left running at the link's rate
    // would otherwise fill the memory. Past it the oldest eighth of the samples goes at once,
    // so that dropping costs little per sample.
    static constexpr std::size_t DEFAULT_VALUE_LIMIT = std::size_t(8) << 20;
    void SetValueLimit(std::size_t nValues) { m_nValueLimit = nValues; }
    // Samples dropped from the front since the recording started.
    std::size_t DroppedCount() const { return m_nDropped; }

    std::size_t SampleCount() const { return m_times.size(); }
    double Time(std::size_t nSample) const { return m_times[nSample]; }
    std::optional<double> Value(std::size_t nSample, std::size_t nTrace) const;
    bool IsGap(std::size_t nSample) const;

    // The samples with tFrom <= time <= tTo, as [first, last).
    std::pair<std::size_t, std::size_t> Span(double tFrom, double tTo) const;
    // The trace's value the last sample at or before t holds; none before the first sample,
    // in a gap or where that sample misses the value.
    std::optional<double> ValueAt(std::size_t nTrace, double t) const;

    // "time_s,name1,name2,..." then one line per sample of [first, last); a missing value is
    // an empty field. LF ends, UTF-8; names with a comma or a quote are quoted.
    QByteArray FormatCsv(std::size_t nFirst, std::size_t nLast) const;
    QByteArray FormatCsv() const { return FormatCsv(0, SampleCount()); }
    // Writes atomically (an old file stays whole when this fails). False with *pWhy
    // ("Cannot write plot.csv: No space left on device").
    bool WriteCsv(const QString& strPath, std::size_t nFirst, std::size_t nLast, QString* pWhy = nullptr) const;

private:
    std::vector<SPlotTrace> m_traces;
    std::vector<double> m_times;
    std::vector<double> m_values;  // row by row, TraceCount() a sample; NaN when missing
    std::size_t m_nValueLimit = DEFAULT_VALUE_LIMIT;
    std::size_t m_nDropped = 0;
};

// A value as the CSV and the read-out show it: whole numbers without a fraction or exponent,
// others in the shortest form that reads back to the same double.
QString FormatPlotValue(double value);
