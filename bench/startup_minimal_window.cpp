// The start-up floor: a minimal Qt program that shows one empty main window and quits once
// it has painted, printing the moment of that paint as palomir's start-up probe does.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

class CProbeWindow : public QMainWindow
{
protected:
    bool event(QEvent* pEvent) override
    {
        const bool bResult = QMainWindow::event(pEvent);
        if (pEvent->type() == QEvent::Paint && !m_bDone) {
            m_bDone = true;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::printf("first-paint %lld\n", static_cast<long long>(ns.count()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return bResult;
    }

private:
    bool m_bDone = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CProbeWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
