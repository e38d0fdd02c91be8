#pragma once
// The Plot window: watch entries against time, over a CPlotRecording. A tool window of its
// own (a plot wants room, and may go to a second screen), fed by its owner: SetTraces, then
// AddSample / AddGap as the sampler delivers. It follows the newest samples in a scrolling
// window until paused; a drag pans and the wheel zooms the time axis (either pauses); the
// value axes fit the visible span, one per unit or every trace normalised to 0..1; a click
// puts the cursor, whose values the legend shows. Export writes the visible span or the
// whole recording as CSV or PNG; a failed write says why in the window's status line.

#include "platform/FileChooser.h"
#include "views/PlotColors.h"
#include "views/PlotRecording.h"

#include <QWidget>

#include <optional>
#include <vector>

class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QMouseEvent;
class QTimer;
class QToolButton;

enum class EPlotSpan
{
    Visible,
    Whole,
};

class CPlotWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CPlotWindow(QWidget* pParent = nullptr);
    ~CPlotWindow() override;

    // Starts a new recording; units may be shorter than names (the rest have none).
    void SetTraces(const QStringList& names, const QStringList& units = {});
    // A sample: its time in seconds from the watch's start and one value per trace (none
    // where the entry could not be read). A time before the last one is dropped.
    void AddSample(double tSeconds, const std::vector<std::optional<double>>& values);
    // The link was lost at tSeconds: every line breaks there.
    void AddGap(double tSeconds);
    const CPlotRecording& Recording() const { return m_recording; }

    void SetWindowSeconds(double seconds);
    double WindowSeconds() const;
    void SetPaused(bool bPaused);
    bool IsPaused() const { return m_bPaused; }
    void SetNormalised(bool bNormalised);
    bool IsNormalised() const { return m_bNormalised; }
    // Shows the time axis from tFrom to tTo, paused.
    void ShowSpan(double tFrom, double tTo);
    std::pair<double, double> VisibleSpan() const;
    void SetCursorTime(std::optional<double> t);
    std::optional<double> CursorTime() const { return m_cursorTime; }
    // A trace's legend text: its name and unit, and its value at the cursor when one is set.
    QString LegendText(std::size_t nTrace) const;

    bool ExportCsv(const QString& strPath, EPlotSpan span);
    bool ExportPng(const QString& strPath, EPlotSpan span);
    QString StatusText() const;
    // Tests answer the export's file question in place of the dialog.
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // Moves the window, fits the axes and draws now; a timer does it for new samples.
    void Refresh();

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    void BuildAxes();
    void ApplyColors();
    void FitValueAxes(double tFrom, double tTo);
    void SetTimeRange(double tFrom, double tTo);
    void OnTimeRangeChanged();
    void OnPlotPress(QMouseEvent* pEvent);
    void OnPlotRelease(QMouseEvent* pEvent);
    void AskAndExport(bool bPng, EPlotSpan span);
    void SetStatus(const QString& strText, bool bFault);

    CPlotRecording m_recording;
    std::size_t m_nDropped = 0;  // the recording's DroppedCount() the graphs follow
    QCustomPlot* m_pPlot = nullptr;
    std::vector<QCPGraph*> m_graphs;
    std::vector<QCPAxis*> m_unitAxes;     // one per unit, in the order the units appear
    std::vector<std::size_t> m_unitOf;    // each trace's index into m_unitAxes
    std::vector<QCPAxis*> m_normAxes;     // one hidden axis per trace, fitted to its span
    QCPAxis* m_pNormScale = nullptr;      // the visible 0..1 scale while normalised
    QCPItemStraightLine* m_pCursorLine = nullptr;
    QToolButton* m_pButtonPause = nullptr;
    QDoubleSpinBox* m_pSpinWindow = nullptr;
    QCheckBox* m_pCheckNormalise = nullptr;
    QLabel* m_pLabelCursor = nullptr;
    QLabel* m_pLabelStatus = nullptr;
    QTimer* m_pTimer = nullptr;
    SPlotColors m_colors;
    FileChooser m_chooseFile = ShowFileDialog;
    QString m_strExportFolder;
    std::optional<double> m_cursorTime;
    QPoint m_ptPress;
    bool m_bPaused = false;
    bool m_bNormalised = false;
    bool m_bDirty = false;
    bool m_bSettingRange = false;  // a range change of ours, not the user's drag or zoom
};
