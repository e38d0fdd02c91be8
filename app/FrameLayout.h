#pragma once
// The main window's layout as its widgets measure it: how large a view window must be to
// show whole lines, what the bars around the client area take, the view windows tiled, and
// the window's place and bars kept from one run to the next. The arithmetic itself is in
// WindowPlacement.

#include <QSize>
#include <QStringList>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QWidget;

// The smallest window of a memory view that shows whole lines (with a character to spare)
// and a few rows; empty for a window without a view.
QSize ViewWindowMinimum(const QMdiSubWindow* pWindow);

// How a view window's height divides into its fixed part and whole lines; no pitch for a
// window without a view.
struct SLinePitch;
SLinePitch ViewWindowPitch(const QMdiSubWindow* pWindow);

// The width at which the status bar's message pane holds the longest of the prompts.
int StatusBarWidthFor(const QStatusBar* pBar, const QWidget* pMessagePane, const QStringList& prompts);

// Sizes and centres the main window on the primary screen so that its view windows can be
// tiled showing whole lines. Call with the bars and the view windows made, before showing.
void PlaceMainWindow(QMainWindow* pFrame, QMdiArea* pArea, int nMinWidth);

// The view windows side by side in as many columns as show whole lines, the first in the
// creation order in the top-left corner, each as high as whole lines make it.
void TileViewWindows(QMdiArea* pArea);

// Gives the views the largest font with which each still fits the column that tiling gives
// it, and returns its pixel size (0 when there is no view): a wide screen shows larger text
// rather than a blank band beside every view.
int FitViewFonts(QMdiArea* pArea);

// Size, position, state and the bars' places from the last run, pulled back onto a screen
// when it no longer fits; false when there is nothing to restore.
bool RestoreMainWindow(QMainWindow* pFrame);
void SaveMainWindow(const QMainWindow* pFrame);
