#pragma once
// The "Watch" pane: the watch list (CWatchListModel) with an entry field (ADDRESS:TYPE or a
// label), Hex, Add and Remove, the rate and Start/Stop, and the achieved rate. A thin widget:
// the frame runs the sampler and does the writes. Each sample shown is also given out by
// SampleTaken, for whoever plots it.

#include "drive/WatchSampler.h"

#include <QDockWidget>

#include <cstdint>
#include <optional>
#include <vector>

class CWatchListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class CWatchDock : public QDockWidget
{
    Q_OBJECT

public:
    CWatchDock(CWatchListModel* pModel, QWidget* pParent);

    // Samples a second as chosen; 0 as fast as the link allows.
    double Rate() const;
    void SetRunning(bool bRunning);
    void ShowRate(double fSamplesPerSecond);
    // A line under the list; bFault shows it as a refusal.
    void ShowStatus(const QString& strText, bool bFault = false);
    // The sample into the rows, then out by SampleTaken.
    void ShowSample(const SWatchSample& sample);
    // The entries' names, in the samples' order.
    QStringList EntryNames() const;

    // The rows selected in the list, in order; all rows when none is.
    std::vector<int> ChosenRows() const;

    QLineEdit* EntryEdit() const { return m_pEntry; }
    QTableView* Table() const { return m_pTable; }

signals:
    void AddRequested(const QString& strText, bool bHex);
    void RemoveRequested(int nRow);
    void StartRequested();
    void StopRequested();
    void PlotRequested();
    void SampleTaken(double tSeconds, const std::vector<std::optional<std::int64_t>>& values);

private:
    int CurrentRow() const;

    CWatchListModel* m_pModel;
    QTableView* m_pTable;
    QLineEdit* m_pEntry;
    QCheckBox* m_pHex;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QComboBox* m_pRate;
    QPushButton* m_pStart;
    QPushButton* m_pPlot;
    QLabel* m_pStatus;
    bool m_bRunning = false;
};
