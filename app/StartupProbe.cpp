#include "app/StartupProbe.h"

#include "views/HexViewBase.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <set>

namespace {

// The steady clock is the system's monotonic clock, so the benchmark can set it against the
// moment it started the process: what the program does on its way out is not start-up.
void PrintFirstPaint()
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::printf("first-paint %lld\n", static_cast<long long>(ns.count()));
    std::fflush(stdout);
}

class CStartupProbe : public QObject
{
    Q_OBJECT
public:
    CStartupProbe(QApplication& app, int nViews) : QObject(&app), m_nViews(nViews) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && !m_bDone) {
            if (auto* pView = qobject_cast<CHexViewBase*>(pWatched->parent())) {
                m_painted.insert(pView);
                if (static_cast<int>(m_painted.size()) >= m_nViews) {
                    m_bDone = true;
                    PrintFirstPaint();
                    // Quit after this paint has been delivered.
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                }
            }
        }
        return false;
    }

private:
    int m_nViews;
    bool m_bDone = false;
    std::set<const CHexViewBase*> m_painted;
};

} // namespace

void InstallStartupProbe(QApplication& app, int nViews)
{
    if (qEnvironmentVariableIsEmpty("PALOMIR_EXIT_AFTER_FIRST_PAINT"))
        return;
    app.installEventFilter(new CStartupProbe(app, nViews));
}

#include "StartupProbe.moc"
