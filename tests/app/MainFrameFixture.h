#pragma once
// What the main frame suites share: the application started on a simulated bus, with the
// settings in a folder of the test's own, and small helpers for commands and menus.

#include "../drive/TransferTestSupport.h"

#include "app/AboutDlg.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MorvelApp.h"
#include "app/StatusError.h"
#include "app/StatusLed.h"
#include "app/StatusProgress.h"
#include "drive/DriveWriteDlgBar.h"
#include "drive/ScriptWorker.h"
#include "platform/AppSettings.h"
#include "platform/DialogTemplate.h"
#include "res/DialogTemplates.h"
#include "res/Menus.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"
#include "views/CaretValuesDock.h"
#include "views/HexViewBase.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTimer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <QToolBar>

#include <atomic>
#include <thread>


inline QStringList Titles(const CMainFrame* pFrame)
{
    QStringList titles;
    const auto windows = pFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (const QMdiSubWindow* pWindow : windows)
        titles << pWindow->windowTitle();
    return titles;
}

inline QStringList MenuTitles(CMainFrame* pFrame)
{
    QStringList titles;
    const auto actions = pFrame->menuBar()->actions();
    for (const QAction* pAction : actions)
        titles << pAction->text();
    return titles;
}

inline bool CommandEnabled(const CMainFrame* pFrame, int nId)
{
    const auto actions = pFrame->Actions(nId);
    bool bAll = !actions.isEmpty();
    for (const QAction* pAction : actions)
        bAll = bAll && pAction->isEnabled();
    return bAll;
}

inline void Trigger(const CMainFrame* pFrame, int nId)
{
    pFrame->Actions(nId).front()->trigger();
}

inline void FireTimer(QWidget* pWidget)
{
    QTimerEvent event(1);
    QCoreApplication::sendEvent(pWidget, &event);
}

inline bool HasRead(const std::vector<SSimCommand>& commands, std::uint32_t nLow, std::uint32_t nHigh)
{
    for (const SSimCommand& cmd : commands) {
        if (cmd.nCode == 1001 && cmd.nParam[0] >= nLow && cmd.nParam[0] < nHigh)
            return true;
    }
    return false;
}

class CMainFrameFixture
{
protected:
    void InitTestCase()
    {
        // The recent-file list goes to a settings folder of the test's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void Init()
    {
        // Each case opens the window at its default place.
        OpenAppSettings().clear();
        m_pBus = std::make_shared<CSimBus>();
        m_pAdapter = m_pBus->AddAdapter();
        m_pTransport.reset();
        m_nNewTypeChoice = 0;
        m_newTypeNames.clear();
    }

    void Cleanup()
    {
        m_pApp.reset();
        // The frame released its link as it went.
        QVERIFY(!m_pLink || !m_pLink->Get());
        m_pLink.reset();
        m_pBus.reset();
    }

    void Start(bool bAdapterPresent)
    {
        if (!bAdapterPresent)
            m_pBus->UnplugAdapter();  // nobody listens yet
        STransportSetup setup;
        setup.bSimulated = true;
        setup.pSimBus = m_pBus;
        setup.pTransport = m_pTransport;  // none: the bus itself
        m_pApp = std::make_unique<CMorvelApp>();
        m_pApp->SetNewTypeChooser([this](QWidget*, const QStringList& names) {
            m_newTypeNames = names;
            return m_nNewTypeChoice;
        });
        QVERIFY(m_pApp->InitInstance(setup));
        m_pLink = Frame()->Link().Controllers();
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
        Deliver();
    }

    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    // The controller the frame's link has installed now.
    UsbControllerPtr Current() const { return m_pLink ? m_pLink->Get() : nullptr; }
    void Deliver() { QCoreApplication::sendPostedEvents(Frame()); }

    QTemporaryDir m_config;
    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    std::shared_ptr<IUsbTransport> m_pTransport;  // set before Start: the way the frame reaches the bus
    SharedControllerPtr m_pLink;
    std::unique_ptr<CMorvelApp> m_pApp;
    QStringList m_newTypeNames;
    int m_nNewTypeChoice = 0;
};
