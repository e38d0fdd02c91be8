#pragma once
// Shared by the hex view suites: a simulated adapter behind g_pUsbController, a main window
// that collects posted messages, and one region view under test.

#include "platform/Messages.h"
#include "sim/SimBus.h"
#include "views/RegionViews.h"

#include <QContextMenuEvent>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>
#include <memory>

class QMenu;

constexpr std::uint32_t RAM_BASE = 0x8000;

// Collects what is posted to the main window.
class CMessageLog : public QObject
{
public:
    CMessageLog() : m_handle(this) {}
    HWND Handle() const { return m_handle.Handle(); }
    QList<QPair<UINT, WPARAM>> m_messages;

protected:
    bool event(QEvent* pEvent) override;

private:
    CWindowHandle m_handle;
};

// Lets posted update requests and messages run; no time passes.
void Settle();

// Runs action on the first widget that find returns visible, polling from the event loop (so
// it works while a modal dialog or popup runs its own loop).
void WhenVisible(std::function<QWidget*()> find, std::function<void(QWidget*)> action);

class CHexViewFixture
{
protected:
    void InitFixture();
    void CleanupFixture();

    CHexViewBase* MakeView(unsigned nId = IDR_RAM_INTERNAL_VIEW, int nWidth = 800);
    void SetViewportHeight(int nHeight);
    bool Activate();
    int Reads() const;
    QList<SSimCommand> Writes() const;  // byte writes other than the preamble, each after one
    static QList<QPair<UINT, WPARAM>> UsbFailureMessages();
    void OpenMenu(QContextMenuEvent::Reason reason, const QPoint& ptGlobal,
                  const std::function<void(QMenu*)>& inspect);

    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    std::unique_ptr<CMessageLog> m_pLog;
    CHexViewBase* m_pView = nullptr;
};
