// The main window as it opens and as the user finds it again: the view windows tiled with
// whole lines on the screen the suite runs on (ctest runs defaultGeometry on several), the
// place and bars kept between runs, the Window menu's list, the tool bar's check mark, the
// caption with a maximised window, and sharp icons on a scaled screen.

#include "app/AboutDlg.h"
#include "app/AppPalette.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MorvelApp.h"
#include "app/StatusError.h"
#include "platform/AppSettings.h"
#include "res/DialogTemplates.h"
#include "res/Icons.h"
#include "res/Menus.h"
#include "res/ToolBar.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/HexLinePainter.h"
#include "views/HexViewBase.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

QList<CChildFrame*> ViewWindows(const CMainFrame* pFrame)
{
    QList<CChildFrame*> windows;
    for (QMdiSubWindow* pWindow : pFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        windows.append(static_cast<CChildFrame*>(pWindow));
    return windows;
}

bool Checked(const CMainFrame* pFrame, int nId)
{
    return pFrame->Actions(nId).front()->isChecked();
}

QMenu* MenuNamed(const CMainFrame* pFrame, const QString& strTitle)
{
    for (QAction* pAction : pFrame->menuBar()->actions()) {
        if (pAction->text() == strTitle)
            return pAction->menu();
    }
    return nullptr;
}

// The Window menu's entries after its own commands (after its last separator), as the menu
// shows them when opened.
QList<QAction*> WindowEntries(const CMainFrame* pFrame)
{
    QMenu* pMenu = MenuNamed(pFrame, QStringLiteral("&Window"));
    if (pMenu == nullptr)
        return {};
    emit pMenu->aboutToShow();
    QList<QAction*> entries;
    bool bAfterSeparator = false;
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->isSeparator()) {
            bAfterSeparator = true;
            entries.clear();
        } else if (bAfterSeparator) {
            entries.append(pAction);
        }
    }
    return entries;
}

} // namespace

class TestFrameLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultGeometry();
    void tileCommandShowsWholeLines();
    void placeAndBarsAreRemembered();
    void placeOffTheScreensIsPulledBack();
    void windowMenuListsTheWindows();
    void toolBarCheckFollowsTheBar();
    void maximisedWindowTitleInCaption();
    void iconsAreSharp();
    void toolBarIconsStandOut_data();
    void toolBarIconsStandOut();

private:
    void Start();
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    void CheckWholeLinesAllVisible();

    QTemporaryDir m_config;
    std::shared_ptr<CSimBus> m_pBus;
    std::unique_ptr<CMorvelApp> m_pApp;
};

void TestFrameLayout::initTestCase()
{
    // What the window remembers goes to a settings folder of the suite's own.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestFrameLayout::init()
{
    OpenAppSettings().clear();
    m_pBus = std::make_shared<CSimBus>();
    m_pBus->AddAdapter();
}

void TestFrameLayout::cleanup()
{
    m_pApp.reset();
    m_pBus.reset();
}

void TestFrameLayout::Start()
{
    m_pApp.reset();
    STransportSetup setup;
    setup.bSimulated = true;
    setup.pSimBus = m_pBus;
    m_pApp = std::make_unique<CMorvelApp>();
    QVERIFY(m_pApp->InitInstance(setup));
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    QCoreApplication::processEvents();
}

// Each view window shows whole lines without a horizontal scroll bar, lies wholly inside the
// client area, and none covers another: all three are seen at once.
void TestFrameLayout::CheckWholeLinesAllVisible()
{
    const QRect rcArea(QPoint(0, 0), Frame()->MdiArea()->viewport()->size());
    const QList<CChildFrame*> windows = ViewWindows(Frame());
    QCOMPARE(windows.size(), 3);
    for (int i = 0; i < windows.size(); ++i) {
        CHexViewBase* pView = windows[i]->View();
        QVERIFY(pView != nullptr);
        const QString strWhich = windows[i]->windowTitle();
        QVERIFY2(windows[i]->isVisible() && !windows[i]->isMinimized(), qPrintable(strWhich));
        QVERIFY2(rcArea.contains(windows[i]->geometry()), qPrintable(strWhich));
        // Qt shows and hides the bar a moment after its range changed.
        QTRY_VERIFY2(!pView->horizontalScrollBar()->isVisible(), qPrintable(strWhich));
        QVERIFY2(!pView->Layout().NeedsHorizontalBar(), qPrintable(strWhich));
        // The header and a few lines at the least, and whole lines: no row cut at the bottom.
        QVERIFY2(pView->viewport()->height() >= 5 * int(pView->Layout().LineHeight()), qPrintable(strWhich));
        QVERIFY2(pView->viewport()->height() % int(pView->Layout().LineHeight()) == 0,
                 qPrintable(QStringLiteral("%1: %2 pixels high").arg(strWhich).arg(pView->viewport()->height())));
        for (int j = i + 1; j < windows.size(); ++j)
            QVERIFY(!windows[i]->geometry().intersects(windows[j]->geometry()));
    }
}

void TestFrameLayout::defaultGeometry()
{
    Start();
    const QRect rcScreen = QGuiApplication::primaryScreen()->availableGeometry();
    qInfo("screen %dx%d at %g device pixels a pixel", rcScreen.width(), rcScreen.height(),
          QGuiApplication::primaryScreen()->devicePixelRatio());
    QVERIFY(rcScreen.contains(Frame()->geometry()));
    // Not the narrow column of old: at least half the screen's width.
    QVERIFY(Frame()->width() * 2 >= rcScreen.width());
    CheckWholeLinesAllVisible();
    // A wide screen gives larger text rather than a blank band beside every view: what is
    // left beside a line is less than the next larger font would need.
    for (CChildFrame* pWindow : ViewWindows(Frame())) {
        const CHexViewBase* pView = pWindow->View();
        const int nPixels = pView->Font().pixelSize();
        const int nBar = pView->verticalScrollBar()->width();
        const int nRoom = pView->viewport()->width() - nBar;
        qInfo("%s: font %d px, text %d of %d px", qPrintable(pWindow->windowTitle()), nPixels, pView->TextWidthAt(nPixels), nRoom);
        QVERIFY(pView->TextWidthAt(nPixels) <= nRoom);
        if (pWindow == ViewWindows(Frame()).front())
            QVERIFY2(pView->TextWidthAt(nPixels + 1) > nRoom - nBar, qPrintable(pWindow->windowTitle()));
    }
    // The first window is the one in the top-left corner.
    QCOMPARE(ViewWindows(Frame()).front()->geometry().topLeft(), QPoint(0, 0));

    // The message pane holds the longest prompt: QStatusBar draws it from 6 pixels in to
    // 2 pixels short of the first fixed pane.
    QStatusBar* pBar = Frame()->statusBar();
    const QFontMetrics fm(pBar->font());
    QString strLongest;
    for (const QAction* pAction : Frame()->findChildren<QAction*>()) {
        if (fm.horizontalAdvance(pAction->statusTip()) > fm.horizontalAdvance(strLongest))
            strLongest = pAction->statusTip();
    }
    QVERIFY(strLongest.size() > 40);
    const int nMessageWidth = Frame()->StatusError()->geometry().left() - 2 - 6;
    QVERIFY2(nMessageWidth >= fm.horizontalAdvance(strLongest),
             qPrintable(QStringLiteral("%1 < %2").arg(nMessageWidth).arg(fm.horizontalAdvance(strLongest))));
}

void TestFrameLayout::tileCommandShowsWholeLines()
{
    Start();
    Frame()->Actions(ID_WINDOW_CASCADE).front()->trigger();
    ViewWindows(Frame())[1]->showMaximized();
    Frame()->Actions(ID_WINDOW_TILE_HORZ).front()->trigger();
    CheckWholeLinesAllVisible();

    // In a window too narrow for two columns, the windows stand one above the other.
    const QSize sizeMin = ViewWindows(Frame()).front()->size();
    Frame()->resize(sizeMin.width() + 40, Frame()->height());
    QTRY_VERIFY(Frame()->MdiArea()->viewport()->width() < 2 * sizeMin.width());
    Frame()->Actions(ID_WINDOW_TILE_HORZ).front()->trigger();
    CheckWholeLinesAllVisible();
    const QList<CChildFrame*> windows = ViewWindows(Frame());
    QCOMPARE(windows[1]->x(), 0);
    QCOMPARE(windows[2]->x(), 0);
}

void TestFrameLayout::placeAndBarsAreRemembered()
{
    Start();
    const QRect rcScreen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect rcPlace(rcScreen.topLeft() + QPoint(30, 20), QSize(rcScreen.width() * 3 / 4, rcScreen.height() * 3 / 4));
    Frame()->setGeometry(rcPlace);
    Frame()->addToolBar(Qt::LeftToolBarArea, Frame()->ToolBar());
    Frame()->ToolBar()->hide();
    Frame()->Actions(ID_VIEW_DRIVE_WRITE).front()->trigger();  // the drive write bar goes
    QVERIFY(Frame()->close());

    Start();
    QCOMPARE(Frame()->geometry(), rcPlace);
    QVERIFY(Frame()->ToolBar()->isHidden());
    QCOMPARE(Frame()->toolBarArea(Frame()->ToolBar()), Qt::LeftToolBarArea);
    QVERIFY(!Checked(Frame(), ID_VIEW_TOOLBAR));
    QVERIFY(Frame()->DriveWriteDock()->isHidden());
    QVERIFY(!Checked(Frame(), ID_VIEW_DRIVE_WRITE));
    QVERIFY(Checked(Frame(), ID_VIEW_STATUS_BAR));

    // Settings that are no window's at all: the default place, bars shown.
    QVERIFY(Frame()->close());
    {
        QSettings settings = OpenAppSettings();
        settings.setValue(SETTINGS_MAIN_FRAME_GEOMETRY, QByteArray("not a geometry"));
        settings.setValue(SETTINGS_MAIN_FRAME_STATE, QByteArray("\x01\x02"));
    }
    Start();
    QVERIFY(!Frame()->ToolBar()->isHidden());
    QVERIFY(Checked(Frame(), ID_VIEW_TOOLBAR));
    CheckWholeLinesAllVisible();
}

void TestFrameLayout::placeOffTheScreensIsPulledBack()
{
    Start();
    const QRect rcScreen = QGuiApplication::primaryScreen()->availableGeometry();
    // Left on a second screen that is gone now.
    const QSize size(rcScreen.width() / 2, rcScreen.height() / 2);
    Frame()->setGeometry(QRect(rcScreen.topLeft() + QPoint(rcScreen.width() + 200, 100), size));
    QVERIFY(Frame()->close());

    Start();
    QVERIFY(rcScreen.contains(Frame()->geometry()));
    QCOMPARE(Frame()->size(), size);
}

void TestFrameLayout::windowMenuListsTheWindows()
{
    Start();
    QList<QAction*> entries = WindowEntries(Frame());
    QStringList texts;
    QList<bool> checks;
    for (const QAction* pEntry : entries) {
        texts << pEntry->text();
        checks << pEntry->isChecked();
    }
    QCOMPARE(texts, (QStringList{"&1 ROM 1", "&2 RAM internal 1", "&3 RAM external 1"}));
    QCOMPARE(checks, (QList<bool>{false, false, true}));  // the active one

    entries.front()->trigger();
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("ROM 1"));
    entries = WindowEntries(Frame());
    QVERIFY(entries[0]->isChecked() && !entries[1]->isChecked() && !entries[2]->isChecked());

    // A minimised window comes back when chosen.
    ViewWindows(Frame())[1]->showMinimized();
    WindowEntries(Frame())[1]->trigger();
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QStringLiteral("RAM internal 1"));
    QVERIFY(!Frame()->ActiveChild()->isMinimized());

    // New windows join the list, closed ones leave it.
    Frame()->Actions(ID_WINDOW_NEW).front()->trigger();
    QCOMPARE(WindowEntries(Frame()).size(), 4);
    QCOMPARE(WindowEntries(Frame()).back()->text(), QStringLiteral("&4 RAM internal 1:2"));
    QVERIFY(WindowEntries(Frame()).back()->isChecked());
    QVERIFY(ViewWindows(Frame()).front()->close());
    texts.clear();
    for (const QAction* pEntry : WindowEntries(Frame()))
        texts << pEntry->text();
    QCOMPARE(texts, (QStringList{"&1 RAM internal 1:1", "&2 RAM external 1", "&3 RAM internal 1:2"}));
}

void TestFrameLayout::toolBarCheckFollowsTheBar()
{
    Start();
    QVERIFY(Checked(Frame(), ID_VIEW_TOOLBAR));
    // Hidden through the bars' context menu, which the tool bar itself offers.
    std::unique_ptr<QMenu> pMenu(Frame()->createPopupMenu());
    QVERIFY(pMenu != nullptr);
    QAction* pToggle = nullptr;
    for (QAction* pAction : pMenu->actions()) {
        if (pAction == Frame()->ToolBar()->toggleViewAction())
            pToggle = pAction;
    }
    QVERIFY(pToggle != nullptr);
    pToggle->trigger();
    QVERIFY(Frame()->ToolBar()->isHidden());
    QVERIFY(!Checked(Frame(), ID_VIEW_TOOLBAR));
    pToggle->trigger();
    QVERIFY(!Frame()->ToolBar()->isHidden());
    QVERIFY(Checked(Frame(), ID_VIEW_TOOLBAR));

    // View, Toolbar and the bar's own action agree, whichever was used last.
    Frame()->Actions(ID_VIEW_TOOLBAR).front()->trigger();
    QVERIFY(!Frame()->ToolBar()->toggleViewAction()->isChecked());
    QVERIFY(!Checked(Frame(), ID_VIEW_TOOLBAR));
    Frame()->ToolBar()->toggleViewAction()->trigger();
    QVERIFY(Checked(Frame(), ID_VIEW_TOOLBAR));
}

void TestFrameLayout::maximisedWindowTitleInCaption()
{
    Start();
    const QString strTitle = QStringLiteral("Palomir [simulated adapter]");
    QCOMPARE(Frame()->windowTitle(), strTitle);
    Frame()->ActiveChild()->showMaximized();
    QTRY_VERIFY(Frame()->windowTitle().startsWith(strTitle));
    QVERIFY2(Frame()->windowTitle().contains(QStringLiteral("RAM external 1")), qPrintable(Frame()->windowTitle()));

    // Another window maximised in its place: its title follows.
    Frame()->MdiArea()->setActiveSubWindow(ViewWindows(Frame()).front());
    QTRY_VERIFY2(Frame()->windowTitle().contains(QStringLiteral("ROM 1")), qPrintable(Frame()->windowTitle()));
    QVERIFY(!Frame()->windowTitle().contains(QStringLiteral("RAM external 1")));

    Frame()->ActiveChild()->showNormal();
    QTRY_COMPARE(Frame()->windowTitle(), strTitle);
}

// On a scaled screen (ctest runs this with QT_SCALE_FACTOR=2 too) the icons are drawn at the
// screen's own pixels, not blown up from small images.
void TestFrameLayout::iconsAreSharp()
{
    const qreal dRatio = qApp->devicePixelRatio();
    const QSize sizeButton = kToolBarButtonSize;
    for (const int nId : ToolBarButtons()) {
        if (nId == ID_SEPARATOR)
            continue;
        const QPixmap pixmap = LoadToolBarIcon(nId).pixmap(sizeButton, dRatio);
        QCOMPARE(pixmap.devicePixelRatio(), dRatio);
        QCOMPARE(pixmap.size(), sizeButton * dRatio);
        // The same picture as the SVG drawn straight onto the device pixels.
        const QSize sizeDevice = sizeButton * dRatio;
        QImage direct(sizeDevice, QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        QPainter painter(&direct);
        const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
        QSvgRenderer(SvgWithInk(ToolBarIconSvg(nId), ink)).render(&painter, QRectF(QPointF(0, 0), QSizeF(sizeDevice)));
        painter.end();
        direct.setDevicePixelRatio(dRatio);
        QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), direct);
    }
    for (const int nId : {130, 132, 133, 134}) {
        const QPixmap pixmap = LoadAppIcon(nId).pixmap(QSize(16, 16), dRatio);
        QCOMPARE(pixmap.size(), QSize(16, 16) * dRatio);
    }
    // The About box's icon control.
    CAboutDlg dlg;
    const QLabel* pIcon = nullptr;
    for (const QLabel* pLabel : dlg.findChildren<QLabel*>()) {
        if (pLabel->property("iconId").toInt() == 130)
            pIcon = pLabel;
    }
    QVERIFY(pIcon != nullptr);
    QCOMPARE(pIcon->pixmap().devicePixelRatio(), dRatio);
    QCOMPARE(pIcon->pixmap().size(), pIcon->size() * dRatio);
}

// Every tool bar image stays visible on the light and on the dark palette: a good part (a
// quarter) of what it draws has at least the 3:1 contrast that graphics need against the bar
// behind it.
void TestFrameLayout::toolBarIconsStandOut_data()
{
    QTest::addColumn<bool>("bDark");
    QTest::addColumn<int>("nId");
    for (const bool bDark : {false, true}) {
        for (const int nId : ToolBarButtons()) {
            if (nId != ID_SEPARATOR)
                QTest::addRow("%s %d", bDark ? "dark" : "light", nId) << bDark << nId;
        }
    }
}

void TestFrameLayout::toolBarIconsStandOut()
{
    QFETCH(bool, bDark);
    QFETCH(int, nId);
    const QPalette previous = QApplication::palette();
    const std::unique_ptr<QStyle> pFusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(bDark ? DarkPalette() : pFusion->standardPalette());
    const QColor bar = QApplication::palette().color(QPalette::Window);

    QImage image(kToolBarButtonSize * 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(bar);
    QPainter painter(&image);
    LoadToolBarIcon(nId).paint(&painter, image.rect());
    painter.end();
    QApplication::setPalette(previous);

    int nDrawn = 0;
    int nVisible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == bar)
                continue;
            ++nDrawn;
            nVisible += ContrastRatio(c, bar) >= 3.0 ? 1 : 0;
        }
    }
    QVERIFY(nDrawn > 0);
    QVERIFY2(4 * nVisible >= nDrawn, qPrintable(QStringLiteral("%1 of %2 pixels stand out").arg(nVisible).arg(nDrawn)));
}

QTEST_MAIN(TestFrameLayout)
#include "tst_FrameLayout.moc"
