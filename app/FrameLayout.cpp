#include "app/FrameLayout.h"

#include "app/WindowPlacement.h"
#include "platform/AppSettings.h"
#include "views/HexHeaderBar.h"
#include "views/HexViewBase.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace {

// Rows a view window keeps at the least: the header line and five lines of memory.
constexpr int kMinRows = 6;
// QStatusBar draws a prompt from 6 pixels in to 2 pixels short of the first fixed pane.
constexpr int kMessageMargins = 8;

constexpr int kStateVersion = 1;

QList<QRect> AvailableScreens()
{
    QList<QRect> screens;
    if (const QScreen* pPrimary = QGuiApplication::primaryScreen())
        screens.append(pPrimary->availableGeometry());
    for (const QScreen* pScreen : QGuiApplication::screens()) {
        if (pScreen != QGuiApplication::primaryScreen())
            screens.append(pScreen->availableGeometry());
    }
    return screens;
}

QList<QMdiSubWindow*> ViewWindows(const QMdiArea* pArea)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* pWindow : pArea->subWindowList(QMdiArea::CreationOrder)) {
        if (qobject_cast<const CHexViewBase*>(pWindow->widget()) != nullptr)
            windows.append(pWindow);
    }
    return windows;
}

} // namespace

QSize ViewWindowMinimum(const QMdiSubWindow* pWindow)
{
    const auto* pView = pWindow != nullptr ? qobject_cast<const CHexViewBase*>(pWindow->widget()) : nullptr;
    if (pView == nullptr)
        return {};
    const CHexViewLayout& layout = pView->Layout();
    const QMargins margins = pWindow->contentsMargins();  // the window's frame and title bar
    const int nFrame = 2 * pView->frameWidth();
    const int nBar = pView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pView->verticalScrollBar());
    // Besides its vertical scroll bar the view holds a bar's width free before it shows a
    // horizontal one; the spare character covers the view's left margin.
    const int cx = margins.left() + margins.right() + nFrame + 2 * nBar + int(layout.Metrics().nLineWidth + layout.Metrics().nCharWidth);
    const int cy = margins.top() + margins.bottom() + nFrame + kMinRows * int(layout.LineHeight());
    return {cx, cy};
}

SLinePitch ViewWindowPitch(const QMdiSubWindow* pWindow)
{
    const auto* pView = pWindow != nullptr ? qobject_cast<const CHexViewBase*>(pWindow->widget()) : nullptr;
    if (pView == nullptr)
        return {};
    // The window's frame and title bar, the view's frame and the captions above its rows.
    const QMargins margins = pWindow->contentsMargins();
    SLinePitch pitch;
    pitch.nLine = int(pView->Layout().LineHeight());
    pitch.nFixed = margins.top() + margins.bottom() + 2 * pView->frameWidth() + CHexHeaderBar::HeightFor(pitch.nLine);
    return pitch;
}

int StatusBarWidthFor(const QStatusBar* pBar, const QWidget* pMessagePane, const QStringList& prompts)
{
    const QFontMetrics fm(pBar->font());
    int nLongest = 0;
    for (const QString& strPrompt : prompts)
        nLongest = std::max(nLongest, fm.horizontalAdvance(strPrompt));
    const int nPane = pMessagePane != nullptr ? pMessagePane->sizeHint().width() : 0;
    return pBar->sizeHint().width() - nPane + nLongest + kMessageMargins;
}

void PlaceMainWindow(QMainWindow* pFrame, QMdiArea* pArea, int nMinWidth)
{
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    if (pScreen == nullptr)
        return;
    // Lays the bars out at the current size, shown or not, to learn what they take.
    if (QLayout* pLayout = pFrame->layout())
        pLayout->activate();
    // The area may sit in a box of its own (with the find bar under it): that box is laid out too.
    if (QWidget* pBox = pArea->parentWidget(); pBox != pFrame && pBox != nullptr && pBox->layout() != nullptr)
        pBox->layout()->activate();
    SFrameNeeds needs;
    needs.sizeChrome = pFrame->size() - pArea->contentsRect().size();
    const QList<QMdiSubWindow*> windows = ViewWindows(pArea);
    needs.nChildren = std::max<int>(1, windows.size());
    if (!windows.isEmpty())
        needs.sizeChildMin = ViewWindowMinimum(windows.front());
    needs.nMinWidth = nMinWidth;
    pFrame->setGeometry(DefaultFramePlan(pScreen->availableGeometry(), needs).rcFrame);
}

void TileViewWindows(QMdiArea* pArea)
{
    // Minimised windows keep their place along the bottom, as Window, Tile leaves them.
    QList<QMdiSubWindow*> windows = ViewWindows(pArea);
    windows.removeIf([](const QMdiSubWindow* pWindow) { return pWindow->isMinimized(); });
    if (windows.isEmpty())
        return;
    const QSize sizeArea = pArea->viewport()->size();
    QSize sizeMin;
    for (const QMdiSubWindow* pWindow : windows)
        sizeMin = sizeMin.expandedTo(ViewWindowMinimum(pWindow));
    const int nCount = static_cast<int>(windows.size());
    const QList<QRect> rects =
        TileRects(sizeArea, nCount, TileColumns(sizeArea, sizeMin, nCount), ViewWindowPitch(windows.front()));
    for (int i = 0; i < nCount; ++i) {
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

int FitViewFonts(QMdiArea* pArea)
{
    const QList<QMdiSubWindow*> windows = ViewWindows(pArea);
    QList<CHexViewBase*> views;
    for (const QMdiSubWindow* pWindow : windows) {
        if (auto* pView = qobject_cast<CHexViewBase*>(pWindow->widget()))
            views.append(pView);
    }
    if (views.isEmpty())
        return 0;
    const QSize sizeArea = pArea->viewport()->size();
    QSize sizeMin;
    for (const QMdiSubWindow* pWindow : windows)
        sizeMin = sizeMin.expandedTo(ViewWindowMinimum(pWindow));
    const int nCount = static_cast<int>(windows.size());
    const int nColumn = sizeArea.width() / TileColumns(sizeArea, sizeMin, nCount);

    const CHexViewBase* pFirst = views.front();
    const int nPixels = pFirst->Font().pixelSize();
    const int nText = pFirst->TextWidthAt(nPixels);
    const int nRoom = nColumn - (sizeMin.width() - nText);
    int nFit = FillingFontPixels(nPixels, nText, nRoom);
    // Glyphs keep whole-pixel advances, so widths grow in steps: measured, not assumed.
    while (nFit > nPixels && pFirst->TextWidthAt(nFit) > nRoom)
        --nFit;
    for (CHexViewBase* pView : views)
        pView->SetFontPixelSize(nFit);
    return nFit;
}

bool RestoreMainWindow(QMainWindow* pFrame)
{
    const QSettings settings = OpenAppSettings();
    const QByteArray geometry = settings.value(SETTINGS_MAIN_FRAME_GEOMETRY).toByteArray();
    if (geometry.isEmpty() || !pFrame->restoreGeometry(geometry))
        return false;
    pFrame->restoreState(settings.value(SETTINGS_MAIN_FRAME_STATE).toByteArray(), kStateVersion);
    if (pFrame->isMaximized() || pFrame->isFullScreen())
        return true;
    const QRect rc = PullOntoScreens(pFrame->geometry(), AvailableScreens());
    if (rc != pFrame->geometry())
        pFrame->setGeometry(rc);
    return true;
}

void SaveMainWindow(const QMainWindow* pFrame)
{
    QSettings settings = OpenAppSettings();
    settings.setValue(SETTINGS_MAIN_FRAME_GEOMETRY, pFrame->saveGeometry());
    settings.setValue(SETTINGS_MAIN_FRAME_STATE, pFrame->saveState(kStateVersion));
}
